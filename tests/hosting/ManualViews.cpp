#include "ManualViews.h"

#include "AudioThread.h"
#include "Screen.h"
#include "product/PlovexLayout.h"

#include <algorithm>
#include <cstdlib>

namespace QLM::Test
{
namespace
{
namespace Layout = QLM::Plovex::Layout;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::Image toImage (const Screen::Pixels& pixels)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, pixels.area.width), juce::jmax (1, pixels.area.height), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < pixels.area.height; ++y)
        for (int x = 0; x < pixels.area.width; ++x)
            data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) (y * pixels.area.width + x)]));

    return image;
}

Screen::Pixels capture (juce::Rectangle<int> area)
{
    return Screen::capture ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

/** The menus on screen, once each has drawn itself. */
bool drawnMenus (std::vector<Screen::Area>& menus)
{
    menus = Screen::floatingWindows();
    return ! menus.empty()
           && std::none_of (menus.begin(), menus.end(), [] (const Screen::Area& m) { return Screen::isOneColour (Screen::capture (m)); });
}

/** The window with the menus over it, put together as the screen shows them. */
juce::Image withMenus (juce::Rectangle<int> window, const std::vector<Screen::Area>& menus)
{
    auto area = window;
    for (const auto& m : menus)
        area = area.getUnion ({ m.x, m.y, m.width, m.height });

    juce::Image composite (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (composite);
    g.fillAll (juce::Colour (0xff1b1c1e));
    g.drawImageAt (toImage (capture (window)), 0, 0);
    for (const auto& m : menus)
        g.drawImageAt (toImage (Screen::capture (m)), m.x, m.y);

    return composite;
}
} // namespace

bool walkTheManualsViews (ViewsHost& host, const ViewTaken& taken, const ViewCheck& check)
{
    auto& plugin = host.plugin();
    const juce::Rectangle<int> window (0, 0, Layout::designWidth, Layout::designHeight + Layout::bottomBarHeight);
    const auto needle = Layout::Needle::bounds;
    const auto changedFrom = [] (const Screen::Pixels& before, juce::Rectangle<int> area, double share) {
        return Screen::differingShare (before, capture (area)) > share;
    };

    // At rest: "GR" and no audio leave the needle at its 0.7 mark.
    host.open (nullptr);
    const auto atRest = capture (needle);

    // Playing: the input raised, the compressor at work, the needle off its rest.
    auto* input = parameterNamed (plugin, "Input gain");
    auto* attack = parameterNamed (plugin, "Attack");
    if (input == nullptr || attack == nullptr)
        return false;

    input->setValueNotifyingHost (0.62f);
    attack->setValueNotifyingHost (0.3f);
    {
        AudioThread audio (plugin, blockSize, sampleRate);
        check (host.settleUntil ([&] { return audio.blocks > 100 && changedFrom (atRest, needle, 0.01); }), "the needle left its rest");
        taken (toImage (capture (window)), "plovex-window.png");
    }

    // The about panel, from a click on the maker's logo.
    const auto beforeAbout = capture (window);
    Screen::click (1200, 36, 1);
    check (host.settleUntil ([&] { return changedFrom (beforeAbout, window, 0.2); }), "the about panel was shown");
    const auto about = capture (window);
    taken (toImage (about), "plovex-about.png");
    Screen::click (640, 120, 1);
    check (host.settleUntil ([&] { return changedFrom (about, window, 0.2); }), "the about panel was shown, and a click hid it");

    // The settings menu, from a right click on the faceplate: a window of its own
    // over the plug-in's (and the first submenu, which opens under the pointer).
    Screen::click (560, 200, 3);
    std::vector<Screen::Area> menus;
    check (host.settleUntil ([&] { return drawnMenus (menus); }), "the menu opened");
    if (menus.empty())
        return false;

    check (std::any_of (menus.begin(), menus.end(), [] (const Screen::Area& m) {
               return std::abs (m.x - 560) <= 2 && std::abs (m.y - 200) <= 2;
           }),
           "the menu opened at the pointer");
    taken (withMenus (window, menus), "plovex-settings-menu.png");

    // A click on the faceplate beside the menu closes it.
    Screen::click (610, 120, 1);
    check (host.settleUntil ([] { return Screen::floatingWindows().empty(); }), "a click beside the menu closed it");

    // The bottom bar with B in use, then its preset menu opened from the preset's name.
    const juce::Rectangle<int> bar (0, Layout::designHeight, Layout::designWidth, Layout::bottomBarHeight);
    const auto barBefore = capture (bar);
    const auto& abSwitch = Layout::compareSwitchBounds;
    Screen::click (abSwitch.getX() + abSwitch.getWidth() * 3 / 4, abSwitch.getCentreY(), 1);
    check (host.settleUntil ([&] { return changedFrom (barBefore, bar, 0.002); }), "the switch shows B");
    taken (toImage (capture (bar)), "plovex-bottom-bar.png");

    Screen::click (Layout::presetFieldBounds.getCentreX(), Layout::presetFieldBounds.getCentreY(), 1);
    check (host.settleUntil ([&] { return drawnMenus (menus) && menus.size() == 1; }), "the preset menu opened");
    if (menus.size() != 1)
        return false;

    taken (withMenus (window, menus), "plovex-preset-menu.png");
    Screen::click (610, 120, 1);
    check (host.settleUntil ([] { return Screen::floatingWindows().empty(); }), "a click beside the preset menu closed it");

    // The read-out while the wheel turns a knob: three notches up on the input knob.
    const juce::Rectangle<int> gains (60, 30, 380, 210);
    const auto beforeTurning = capture (gains);
    const auto inputBefore = input->getValue();
    for (int notch = 0; notch < 3; ++notch)
        Screen::click (152, 125, 4);
    check (host.settleUntil ([&] { return input->getValue() > inputBefore + 0.05f && changedFrom (beforeTurning, gains, 0.01); }),
           "the read-out appeared as the knob turned");
    taken (toImage (capture (gains)), "plovex-knob-readout.png");

    // A right click without a drag: the field for a typed value (on the output knob),
    // once the read-out has gone: the picture holds still, nearer the one before.
    const auto turningShare = Screen::differingShare (beforeTurning, capture (gains));
    Screen::Pixels rested;
    check (host.settleUntil ([&] {
               auto now = capture (gains);
               const bool gone = Screen::differingShare (rested, now) == 0.0 && Screen::differingShare (beforeTurning, now) < turningShare;
               rested = std::move (now);
               return gone;
           }),
           "the read-out went");
    Screen::click (341, 125, 3);
    check (host.settleUntil ([&] { return changedFrom (rested, gains, 0.005); }), "the field opened");
    taken (toImage (capture (gains)), "plovex-knob-typing.png");
    Screen::click (640, 220, 1);
    check (host.settleUntil ([&] { return ! changedFrom (rested, gains, 0.001); }), "a click elsewhere closed the field");

    // The bar at the "XL" size (150 %), where its pictures are drawn from their
    // double-resolution frames: 1280 pixels of it show it from the banner to COPY
    // (the gear lies beyond).
    host.close();
    host.open ("xl");
    taken (toImage (Screen::capture ({ 0, 360, 1280, 44 })), "plovex-bottom-bar-xl.png");
    host.close();
    return true;
}
} // namespace QLM::Test
