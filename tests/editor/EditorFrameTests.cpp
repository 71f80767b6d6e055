// The window frame with Plovex's controls in it: size and layout, the bottom bar,
// right clicks, the about panel, which parameter each control drives, the meter
// timer and the window scale.

#include "EditorHarness.h"

#include "gui/NeedleMeter.h"
#include "product/PlovexLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace QLM;
using namespace QLM::Test;
using P = Plovex::Parameter::Index;
namespace Layout = Plovex::Layout;

namespace
{
struct Window : WindowTest
{
    juce::Component& needle() { return *editor->meters.at (0); }

    bool menuIsOpen() { return juce::PopupMenu::dismissAllActiveMenus(); }

    /** Index of a child in the window's stacking order, 0 at the back. */
    int stackingOf (juce::Component& child) { return editor->getIndexOfChildComponent (&child); }
    bool aboutInFront() { return stackingOf (editor->about) == editor->getNumChildComponents() - 1; }
};

struct WebsiteRecordingEditor : PlovexEditor
{
    using PlovexEditor::PlovexEditor;
    void openUrl (const juce::URL& address) override { opened.add (address.toString (false)); }
    juce::StringArray opened;
};

/** A see-through layer over the whole window that takes no clicks: it is drawn
    whenever any part of the window under it is. */
struct PaintProbe : PaintCounting<juce::Component>
{
    explicit PaintProbe (juce::Component& window)
    {
        setInterceptsMouseClicks (false, false);
        setBounds (window.getLocalBounds());
        window.addAndMakeVisible (this);
    }
};

/** Plovex's window, counting the ticks of its meter timer. */
struct TickCountingEditor : PlovexEditor
{
    using PlovexEditor::PlovexEditor;

    void timerCallback() override
    {
        PlovexEditor::timerCallback();
        ++ticks;
    }

    int ticks = 0;
};
} // namespace

TEST_F (Window, OpensAtItsDesignSizeWithTheBottomBarUnderThePicture)
{
    auto& e = open();
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1280, 269));
    EXPECT_EQ (e.baseWidth, 1280);
    EXPECT_EQ (e.baseHeight, 269);
    EXPECT_EQ (e.bottomBarHeight, 29);
    EXPECT_TRUE (e.isOpaque());

    struct Place { juce::String what; juce::Component& component; juce::Rectangle<int> bounds; };
    std::vector<Place> places {
        { "background", e.background, { 0, 0, 1280, 240 } },
        { "banner", e.bannerButton, Layout::bannerBounds },
        { "settings button", e.menuButton, Layout::settingsBounds },
        { "about panel", e.about, { 0, 0, 1280, 240 } },
        { "about area over the logo", e.aboutButton, Layout::logoArea },
        { "needle", needle(), Layout::Needle::bounds },
    };

    for (const auto& k : Layout::knobs())
        places.push_back ({ k.title, knob (k.parameter), k.bounds });

    int ratio = 0, meter = 0;
    for (const auto& t : Layout::toggles())
        places.push_back ({ t.picture,
                            t.choice < 0 ? static_cast<juce::Component&> (toggle (t.parameter))
                            : t.parameter == P::ratio ? *e.ratioToggles[ratio++]
                                                      : *e.meterToggles[meter++],
                            t.bounds });

    for (const auto& place : places)
        EXPECT_EQ (place.component.getBounds(), place.bounds) << place.what;

    EXPECT_EQ (e.aboutButton.getName(), "TransparentButton");
    EXPECT_EQ (e.bannerButton.frameHeight, 54);
    EXPECT_EQ (e.menuButton.frameHeight, 54);
    EXPECT_EQ (e.knobs.size(), 6);
    EXPECT_EQ (e.toggles.size(), 4);
    EXPECT_EQ (e.meters.size(), 1u);
    EXPECT_TRUE (e.clipLamps.empty());

    for (auto* t : e.toggles)
        EXPECT_TRUE (t->invertFrames);
    for (auto* t : e.ratioToggles)
        EXPECT_TRUE (t->invertFrames && t->numColumns == 2 && t->column == 0 && t->getRadioGroupId() == 0);
    for (auto* t : e.meterToggles)
        EXPECT_TRUE (t->invertFrames && t->numColumns == 2 && t->column == 0 && t->getRadioGroupId() == 1002);
    EXPECT_EQ (toggle (P::power).numColumns, 1);
    EXPECT_EQ (toggle (P::link).numColumns, 2);
}

TEST_F (Window, ReturnsToItsSizeWhenTheHostAsksForAnotherAndStaysWhereTheHostPutsIt)
{
    auto& e = open();
    e.setSize (800, 200);
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1280, 269));
    e.setBounds (10, 10, 2000, 500);
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (10, 10, 1280, 269));

    // The Standalone window shows the editor below its own bar (30 units high):
    // choosing a size must not slide the picture up under it.
    e.setTopLeftPosition (0, 30);
    for (const auto choice : { Menu::sizeXL, Menu::sizeS, Menu::sizeM })
    {
        e.menu.handleChoice (choice);
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 30, 1280, 269)) << (int) choice;
    }
}

TEST_F (Window, RightClickOnThePictureOrTheBarOpensTheMenuAndOnAControlItDoesNot)
{
    auto& e = open();
    auto& m = *mouse;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto left = juce::ModifierKeys::leftButtonModifier;

    struct Case { const char* what; juce::Component& where; juce::Point<float> at; juce::ModifierKeys button; bool opens; };
    const Case cases[] = {
        { "right click on the picture", e, { 600, 210 }, right, true },
        { "right click on the picture's corner", e, { 1270, 230 }, right, true },
        { "right click on the bar", e, { 300, 255 }, right, true },
        { "left click on the picture", e, { 600, 210 }, left, false },
        { "left click on the bar", e, { 300, 255 }, left, false },
        { "right click on a knob", knob (P::attack), { 47, 47 }, right, false },
        { "right click on a switch", toggle (P::autoFast), { 16, 16 }, right, false },
        { "right click on a ratio button", *e.ratioToggles[2], { 16, 16 }, right, false },
        { "right click on the needle", needle(), { 85, 40 }, right, false },
        { "left click on the settings button", e.menuButton, { 11, 13 }, left, true },
        { "left click on the preset's name (its menu)", e.presetField, { 60, 10 }, left, true },
        { "right click on the preset's name", e.presetField, { 60, 10 }, right, false },
        { "right click on the A|B switch", e.compareSwitch, { 13, 10 }, right, false },
    };

    for (const auto& c : cases)
    {
        m.click (c.where, c.at, c.button);
        EXPECT_EQ (menuIsOpen(), c.opens) << c.what;
        // Dismissed, the menu goes on the message loop before the next click.
        ASSERT_TRUE (runMessagesUntil ([] { return ! menuWindowExists(); })) << c.what << ": the menu stays";
    }
}

TEST (WindowLayout, EveryControlLiesOnThePictureAndNoneCoversAnother)
{
    // The one table the window, its pictures and its tests are made from.
    const juce::Rectangle<int> picture (0, 0, Layout::designWidth, Layout::designHeight);
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> controls;

    for (const auto& k : Layout::knobs())
        controls.push_back ({ k.title, k.bounds });
    for (const auto& t : Layout::toggles())
        controls.push_back ({ t.picture, t.bounds });
    controls.push_back ({ "meter housing", Layout::meterHousing });
    controls.push_back ({ "logo", Layout::logoArea });

    for (size_t i = 0; i < controls.size(); ++i)
    {
        EXPECT_TRUE (picture.contains (controls[i].second)) << controls[i].first << " " << controls[i].second.toString();

        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE (controls[i].second.intersects (controls[j].second)) << controls[i].first << " and " << controls[j].first;
    }

    EXPECT_TRUE (Layout::meterHousing.contains (Layout::Needle::bounds));
    EXPECT_TRUE (Layout::bannerBounds.getY() >= Layout::designHeight && Layout::settingsBounds.getY() >= Layout::designHeight);
    EXPECT_NEAR (Layout::knobArcEnd() - Layout::knobArcStart(), 1.5 * juce::MathConstants<double>::pi, 1.0e-12)
        << "the knobs' pictures and scales span 270 degrees";
}

TEST_F (Window, TheMenuOpensAtTheRightClickAndAgainstTheGearAtEverySize)
{
    // Where the menu's window lands on the screen, against where the click was.
    const auto menuArea = [] () -> std::optional<juce::Rectangle<int>> {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* peer = juce::Desktop::getInstance().getComponent (i)->getPeer())
                if ((peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
                    return peer->getBounds();
        return std::nullopt;
    };

    auto& e = open();
    const auto onScreen = [&] (juce::Component& c, juce::Point<int> p) {
        return window->getPeer()->getBounds().getTopLeft() + window->getLocalPoint (&c, p);
    };

    for (const auto size : { Menu::sizeM, Menu::sizeXL })
    {
        e.menu.setUiSize (size);
        // The window has its new size on the screen.
        ASSERT_TRUE (syncDisplay());

        for (const auto click : { juce::Point<int> (300, 30), juce::Point<int> (600, 150), juce::Point<int> (300, 255) })
        {
            mouse->click (e, click.toFloat(), juce::ModifierKeys::rightButtonModifier);
            ASSERT_TRUE (runMessagesUntil ([&] { return menuArea().has_value(); })) << "no menu at " << click.toString();
            const auto corner = menuArea()->getTopLeft();
            const auto expected = onScreen (e, click);
            EXPECT_LE (std::abs (corner.x - expected.x), 3) << "size " << (int) size << ", click " << click.toString() << ": menu at " << corner.toString();
            EXPECT_LE (std::abs (corner.y - expected.y), 3) << "size " << (int) size << ", click " << click.toString() << ": menu at " << corner.toString();
            EXPECT_TRUE (menuIsOpen());
            runMessagesUntil ([&] { return ! menuArea().has_value(); });
        }
    }

    // The gear opens it against the gear: its top at the gear's foot (or its foot at
    // the gear's top), from the gear's left edge unless the screen's edge is nearer.
    e.menu.setUiSize (Menu::sizeM);
    ASSERT_TRUE (syncDisplay());
    mouse->click (e.menuButton, { 11, 13 });
    ASSERT_TRUE (runMessagesUntil ([&] { return menuArea().has_value(); }));
    const auto menu = *menuArea();
    const auto gear = juce::Rectangle<int>::leftTopRightBottom (onScreen (e.menuButton, {}).x, onScreen (e.menuButton, {}).y,
                                                               onScreen (e.menuButton, { 23, 27 }).x, onScreen (e.menuButton, { 23, 27 }).y);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    EXPECT_TRUE (std::abs (menu.getY() - gear.getBottom()) <= 3 || std::abs (menu.getBottom() - gear.getY()) <= 3)
        << "menu " << menu.toString() << ", gear " << gear.toString();
    EXPECT_TRUE (std::abs (menu.getX() - gear.getX()) <= 3 || menu.getRight() >= screen.getRight() - 12)
        << "menu " << menu.toString() << ", gear " << gear.toString();
    EXPECT_TRUE (menuIsOpen());
}

TEST_F (Window, NoControlTakesTheKeyboardOnlyTheTypedValueField)
{
    // The keyboard stays with the host: no part of the window asks for it or grabs it
    // on a click, save the typed-value field while it is open.
    auto& e = openAs<WebsiteRecordingEditor>();

    std::function<void (juce::Component&)> checkWishes = [&] (juce::Component& c) {
        if (&c == &e.valueEntry)
            return;
        EXPECT_FALSE (c.getWantsKeyboardFocus()) << c.getName() << " " << c.getComponentID() << " wants the keyboard";
        EXPECT_FALSE (c.getMouseClickGrabsKeyboardFocus()) << c.getName() << " " << c.getComponentID() << " grabs it on a click";
        for (auto* child : c.getChildren())
            checkWishes (*child);
    };
    checkWishes (e);

    const auto focused = [] { return juce::Component::getCurrentlyFocusedComponent(); };

    struct Click { const char* what; juce::Component& where; juce::Point<float> at; juce::ModifierKeys button; };
    const Click clicks[] = {
        { "a knob", knob (P::attack), { 47, 47 }, juce::ModifierKeys::leftButtonModifier },
        { "a switch", toggle (P::autoFast), { 16, 16 }, juce::ModifierKeys::leftButtonModifier },
        { "a ratio button", *e.ratioToggles[1], { 16, 16 }, juce::ModifierKeys::leftButtonModifier },
        { "a meter button", *e.meterToggles[0], { 16, 16 }, juce::ModifierKeys::leftButtonModifier },
        { "the faceplate", e, { 350, 20 }, juce::ModifierKeys::leftButtonModifier },
        { "the banner", e.bannerButton, { 80, 13 }, juce::ModifierKeys::leftButtonModifier },
        { "the logo (about panel)", e, { 1200, 40 }, juce::ModifierKeys::leftButtonModifier },
        { "the about panel", e, { 600, 20 }, juce::ModifierKeys::leftButtonModifier },
        { "the settings button", e.menuButton, { 11, 13 }, juce::ModifierKeys::leftButtonModifier },
        { "the preset field", e.presetField, { 60, 10 }, juce::ModifierKeys::leftButtonModifier },
        { "the A|B switch", e.compareSwitch, { 40, 10 }, juce::ModifierKeys::leftButtonModifier },
        { "copy", e.copyButton, { 23, 10 }, juce::ModifierKeys::leftButtonModifier },
        { "a right click on the faceplate", e, { 600, 210 }, juce::ModifierKeys::rightButtonModifier },
    };

    for (const auto& c : clicks)
    {
        // Whatever the click asked of the display (a window's focus) done, and what the
        // display answered handled; then the same once any menu it opened has gone.
        mouse->click (c.where, c.at, c.button);
        ASSERT_TRUE (syncDisplay()) << c.what;
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (runMessagesUntil ([] { return ! menuWindowExists(); })) << c.what << ": the menu stays";
        ASSERT_TRUE (syncDisplay()) << c.what;
        EXPECT_EQ (focused(), nullptr) << "a click on " << c.what << " focused " << (focused() != nullptr ? focused()->getName() : "");
    }

    // The typed-value field has the keyboard while it is open, and lets it go.
    mouse->click (knob (P::release), knob (P::release).getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (e.valueEntry.isVisible());
    EXPECT_EQ (focused(), &e.valueEntry);
    e.valueEntry.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! e.valueEntry.isVisible(); })) << "escape closes the field";
    ASSERT_TRUE (syncDisplay());
    EXPECT_EQ (focused(), nullptr);
}

TEST_F (Window, BannerOpensTheMakersSite)
{
    auto& e = openAs<WebsiteRecordingEditor>();
    mouse->click (e.bannerButton, { 80, 13 });
    EXPECT_EQ (e.opened, juce::StringArray ("https://quillmere.example"));
}

TEST_F (Window, AboutPanelComesForwardOverTheControlsAndGoesBackWhenClicked)
{
    auto& e = open();
    EXPECT_EQ (stackingOf (e.about), 0) << "it starts behind everything";

    // A click on the logo brings the panel forward over the picture area.
    mouse->click (e, { 1200, 40 });
    EXPECT_TRUE (aboutInFront());

    // The bottom bar, which it leaves free, still works.
    mouse->click (e.menuButton, { 11, 13 });
    EXPECT_TRUE (menuIsOpen());
    ASSERT_TRUE (runMessagesUntil ([] { return ! menuWindowExists(); })) << "the dismissed menu goes";
    EXPECT_TRUE (aboutInFront());

    // A click on the version text belongs to the label and leaves the panel up.
    mouse->click (e.about.versionLabel, { 5, 7 });
    EXPECT_TRUE (aboutInFront());

    // A drag where a knob lies under it moves nothing, and the click sends the
    // panel back.
    auto& attack = parameter (P::attack);
    const float before = attack.getValue();
    mouse->drag (knob (P::attack), { 0, -60 });
    EXPECT_FLOAT_EQ (attack.getValue(), before);
    EXPECT_EQ (stackingOf (e.about), 0);

    // "About..." in the menu brings it forward, and again leaves it in front.
    e.menu.handleChoice (Menu::about);
    EXPECT_TRUE (aboutInFront());
    e.menu.handleChoice (Menu::about);
    EXPECT_TRUE (aboutInFront());

    mouse->click (e.about, { 300, 120 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (stackingOf (e.about), 0) << "any button hides it";
    EXPECT_FALSE (menuIsOpen());
}

TEST_F (Window, EachControlAnswersWithTheParameterItDrives)
{
    auto& e = open();

    for (auto index : { P::inputGain, P::outputGain, P::attack, P::release, P::sidechainHighpass, P::mix })
        EXPECT_EQ (e.getControlParameterIndex (knob (index)), parameter (index).getParameterIndex())
            << Plovex::Parameter::IDS[index];

    for (auto index : { P::power, P::link, P::externalSidechain, P::autoFast })
        EXPECT_EQ (e.getControlParameterIndex (toggle (index)), parameter (index).getParameterIndex())
            << Plovex::Parameter::IDS[index];

    // The processor's list starts with the host's gain-reduction meter.
    EXPECT_EQ (e.getControlParameterIndex (toggle (P::power)), 1);
    EXPECT_EQ (e.getControlParameterIndex (knob (P::mix)), 12);

    juce::Array<juce::Component*> none { &e.background, &e.menuButton, &e.bannerButton, &e.aboutButton, &e.about,
                                         &e.about.versionLabel, &needle(), &e };
    for (auto* t : e.ratioToggles)
        none.add (t);
    for (auto* t : e.meterToggles)
        none.add (t);

    for (auto* component : none)
        EXPECT_EQ (e.getControlParameterIndex (*component), -1) << component->getName();

    juce::Label stranger;
    stranger.setComponentID ("Threshold");
    EXPECT_EQ (e.getControlParameterIndex (stranger), -1) << "an ID the processor does not know";
}

TEST_F (Window, KnobOrToggleForAParameterItDoesNotKnowStaysUnbound)
{
    auto& e = open();
    auto* knob = new Knob ("KnobMix_png", 101, { 0, 0, 95, 95 });
    e.addKnob (knob, 40);
    auto* toggle = new Toggle ("Power_png", { 0, 0, 32, 32 });
    e.addToggle (toggle, -3);

    EXPECT_EQ (e.sliderAttachments.size(), e.knobs.size());
    EXPECT_EQ (e.sliderAttachments.getLast(), nullptr);
    EXPECT_EQ (e.buttonAttachments.getLast(), nullptr);
    EXPECT_EQ (e.getControlParameterIndex (*knob), -1);
    EXPECT_EQ (e.getControlParameterIndex (*toggle), -1);
    EXPECT_EQ (e.getIndexOfChildComponent (toggle), e.getNumChildComponents() - 1) << "added on top";
}

TEST_F (Window, TimerFeedsTheNeedleFromTheEngine)
{
    auto& e = open();
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 41);

    engine->meter[0] = 0.42;
    EXPECT_TRUE (runMessagesUntil ([&] { return e.meters.at (0)->value == 0.42; }));

    engine->meter[0] = 3.0;
    EXPECT_TRUE (runMessagesUntil ([&] { return e.meters.at (0)->value == 1.0; }));
}

TEST_F (Window, TimerRepaintsNothingWhileNoValueChanges)
{
    auto& e = openAs<TickCountingEditor>();
    PaintProbe probe (e);
    // Over the probe, in a corner of the faceplate: drawing it draws nothing else, and
    // once it has been drawn again, so has everything asked for before.
    PaintMarker marker (e, { 0, 0, 4, 4 });

    // Until the window has been shown and drawn in full, and whatever the display
    // had it show on top of that has been drawn too.
    ASSERT_TRUE (runMessagesUntil ([&] { return probe.painted.contains (probe.getLocalBounds()); }))
        << "drawn: " << probe.painted.toString();
    ASSERT_TRUE (syncDisplay());
    ASSERT_TRUE (marker.flush());

    // A loaded display server may still send the odd exposure of the whole window;
    // a timer that repainted would paint in every one of these runs of twelve ticks,
    // so one quiet run is enough to show it does not.
    bool quiet = false;
    for (int attempt = 0; attempt < 4 && ! quiet; ++attempt)
    {
        probe.resetCount();
        const int start = e.ticks;
        ASSERT_TRUE (runMessagesUntil ([&] { return e.ticks >= start + 12; })) << e.ticks - start << " ticks";
        // Whatever the ticks asked to have drawn has been.
        ASSERT_TRUE (marker.flush());
        quiet = probe.paints == 0;
    }
    EXPECT_TRUE (quiet) << "twelve timer ticks with the same meter value painted " << probe.paints << " times";

    // A changed value repaints the needle's own area only (again allowing for a stray
    // exposure arriving at the same moment).
    bool needleOnly = false;
    for (int attempt = 0; attempt < 4 && ! needleOnly; ++attempt)
    {
        probe.resetCount();
        engine->meter[0] = attempt % 2 == 0 ? 0.8 : 0.3;
        ASSERT_TRUE (runMessagesUntil ([&] { return probe.paints > 0; }));
        needleOnly = needle().getBounds().contains (probe.painted);
    }
    EXPECT_TRUE (needleOnly) << probe.painted.toString();
}

TEST_F (Window, ClipLampLightsFromFullScale)
{
    auto& e = open();
    auto* lamp = new ClipLamp ({ 10, 10, 8, 8 });
    e.addAndMakeVisible (lamp);
    e.clipLamps[1].reset (lamp);

    struct Step { double meter; bool lit; };
    const Step steps[] = { { 0.5, false }, { 1.0, true }, { 0.9999999, false }, { 1.4, true }, { 0.0, false } };

    for (const auto& step : steps)
    {
        engine->meter[1] = step.meter;
        e.timerCallback();
        EXPECT_EQ (lamp->lit, step.lit) << step.meter;
    }
}

TEST_F (Window, SizeSettingScalesTheWholeWindowAndKeepsEveryPositionInside)
{
    auto& e = open();

    struct Case { Menu::MenuChoice choice; float scale; };
    const Case cases[] = { { Menu::sizeXS, 0.8f }, { Menu::sizeS, 0.9f }, { Menu::sizeM, 1.0f },
                           { Menu::sizeL, 1.1f }, { Menu::sizeXL, 1.5f }, { Menu::sizeXXL, 2.0f } };

    for (const auto& c : cases)
    {
        const int resizesBefore = window->resizesReported;
        e.menu.handleChoice (c.choice);

        EXPECT_EQ (window->getWidth(), (int) std::ceil (1280.0f * c.scale - 0.01f)) << c.scale;
        EXPECT_EQ (window->getHeight(), (int) std::ceil (269.0f * c.scale - 0.01f)) << c.scale;
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1280, 269));
        EXPECT_EQ (knob (P::mix).getBounds(), juce::Rectangle<int> (1155, 69, 95, 95));
        const auto onScreen = window->getLocalArea (&knob (P::mix), knob (P::mix).getLocalBounds().toFloat());
        EXPECT_NEAR (onScreen.getX(), 1155.0f * c.scale, 0.01f);
        EXPECT_NEAR (onScreen.getWidth(), 95.0f * c.scale, 0.01f);

        if (c.scale != 1.0f)
        {
            EXPECT_GT (window->resizesReported, resizesBefore) << "a wrapper that listens for resizes hears of it";
        }
    }

    e.menu.handleChoice (Menu::sizeXL);
    EXPECT_EQ (window->getBounds().getWidth(), 1920);
    EXPECT_EQ (window->getBounds().getHeight(), 404);
}

TEST_F (Window, HostScaleAndSizeSettingMultiply)
{
    auto& e = open();
    e.menu.setUiSize (Menu::sizeXL);
    e.setScaleFactor (2.0f);
    EXPECT_EQ (window->getWidth(), 3840);

    e.menu.setUiSize (Menu::sizeM);
    EXPECT_EQ (window->getWidth(), 2560) << "the host's own scale stays";
}

TEST_F (Window, ASecondWindowDecodesNoPictureAgain)
{
    open();
    EditorFixture other;
    other.open();

    const auto pixelsOf = [] (const juce::Image& image) -> const void* {
        return image.isValid() ? static_cast<const void*> (&*image.getPixelData()) : nullptr;
    };
    const auto picturesOf = [&pixelsOf] (PlovexEditor& e) {
        juce::Array<const void*> pixels;
        for (auto* k : e.knobs)
            pixels.add (pixelsOf (k->filmStrip));
        for (auto* t : e.ratioToggles)
            pixels.add (pixelsOf (t->picture));
        pixels.add (pixelsOf (e.background.getImage()));
        pixels.add (pixelsOf (e.about.picture.getImage()));
        pixels.add (pixelsOf (e.bannerButton.picture));
        return pixels;
    };

    const auto first = picturesOf (*editor), second = picturesOf (*other.editor);
    EXPECT_FALSE (first.contains (nullptr));
    EXPECT_EQ (first, second) << "both windows draw from the same decoded pictures";
}

TEST_F (Window, SizeSettingRescalesEveryOpenWindowButKnobSettingsOnlyItsOwn)
{
    auto& first = open();
    EditorFixture other;
    auto& second = other.open();

    first.menu.handleChoice (Menu::sizeXXL);
    EXPECT_EQ (window->getWidth(), 2560);
    EXPECT_EQ (other.window->getWidth(), 2560);
    EXPECT_EQ (second.menu.guiSize, Menu::sizeXXL) << "the other window's menu ticks the size it shows";

    first.menu.handleChoice (Menu::knobCircular);
    first.menu.handleChoice (Menu::sensitivityLow);
    EXPECT_EQ (knob (P::attack).getSliderStyle(), juce::Slider::Rotary);
    EXPECT_EQ (other.knob (P::attack).getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (other.knob (P::attack).getMouseDragSensitivity(), 215);

    // A knob choice in the other window saves the size both windows show.
    second.menu.handleChoice (Menu::sensitivityMedium);
    EXPECT_TRUE (UserSettings::getDefaultFile().loadFileAsString().contains ("\"xxl\"")) << UserSettings::getDefaultFile().loadFileAsString();
    first.menu.handleChoice (Menu::sensitivityLow);

    // A window opened now reads what the first one stored.
    other.close();
    auto& third = other.open();
    EXPECT_EQ (other.knob (P::attack).getSliderStyle(), juce::Slider::Rotary);
    EXPECT_EQ (other.knob (P::attack).getMouseDragSensitivity(), 370);
    EXPECT_EQ (third.menu.guiSize, Menu::sizeXXL);
    juce::ignoreUnused (second);
}
