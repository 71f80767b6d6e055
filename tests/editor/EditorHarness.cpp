// The test framework first: it names a type None, which Xlib makes a macro.
#include <gtest/gtest.h>

// The framework's X11 declarations (its window system and its table of Xlib
// functions) come with its GUI header when asked for before the first inclusion:
// they are how a test waits for the display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "EditorHarness.h"

// How the framework hands a file descriptor's events to its owner; not in its
// public headers.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
using juce::detail::dispatchNextMessageOnSystemQueue;
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
using juce::dispatchNextMessageOnSystemQueue;
#endif

namespace QLM::Test
{
// The plug-in's code is built without modal loops, so the framework's
// runDispatchLoopUntil is not there; this is the same loop, with a deadline: a
// message dispatched at each turn, or a millisecond let pass when none is waiting.
bool runMessagesUntil (const std::function<bool()>& condition, int milliseconds)
{
    return waitUntil (condition, std::chrono::milliseconds (milliseconds), [] {
        if (! dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    });
}

void runMessages (int milliseconds)
{
    runMessagesUntil ([] { return false; }, milliseconds);
}

bool runPendingMessages (int milliseconds)
{
    bool idle = false;
    return waitUntil ([&idle] { return idle; }, std::chrono::milliseconds (milliseconds),
                      [&idle] { idle = ! dispatchNextMessageOnSystemQueue (true); });
}

bool syncDisplay (int milliseconds)
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
    {
        if (auto* display = windowSystem->getDisplay())
        {
            auto& x = *juce::X11Symbols::getInstance();

            {
                const juce::XWindowSystemUtilities::ScopedXLock lock;
                x.xSync (display, False);
            }

            // The round trip has read what the display sent into the connection's own
            // queue, where the message loop, which waits on the connection's socket,
            // would not see it until more arrives: hand it over now.
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x.xConnectionNumber (display));
        }
    }

    return runPendingMessages (milliseconds);
}

bool menuWindowExists()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* peer = desktop.getComponent (i)->getPeer())
            if ((peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
                return true;

    return false;
}

//==============================================================================
PaintMarker::PaintMarker (juce::Component& parent, juce::Rectangle<int> area)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setBounds (area);
    parent.addAndMakeVisible (this);
}

void PaintMarker::paint (juce::Graphics& g)
{
    ++paints;
    g.fillAll (juce::Colours::black);
}

bool PaintMarker::flush (int milliseconds)
{
    const int before = paints;
    repaint();
    return runMessagesUntil ([this, before] { return paints > before; }, milliseconds);
}

//==============================================================================
HostWindow::HostWindow (juce::Component& c) : content (c)
{
    setOpaque (true);
    addAndMakeVisible (content);
    content.addComponentListener (this);
    fit();
    addToDesktop (0);
    setVisible (true);
}

HostWindow::~HostWindow()
{
    content.removeComponentListener (this);
    removeChildComponent (&content);
}

void HostWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        ++resizesReported;
}

void HostWindow::fit()
{
    setSize (getLocalArea (&content, content.getLocalBounds()).getWidth(),
             getLocalArea (&content, content.getLocalBounds()).getHeight());
}

//==============================================================================
Mouse::Mouse (juce::Component& w) : window (w), time (juce::Time::currentTimeMillis()) {}

juce::Point<float> Mouse::toWindow (juce::Component& component, juce::Point<float> p) const
{
    return window.getLocalPoint (&component, p);
}

void Mouse::send (juce::Point<float> windowPosition, juce::ModifierKeys modifiers)
{
    position = windowPosition;
    juce::ModifierKeys::currentModifiers = modifiers;

    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
}

void Mouse::moveTo (juce::Component& component, juce::Point<float> p)
{
    time += 20;
    send (toWindow (component, p), held);
}

void Mouse::press (juce::Component& component, juce::Point<float> p, juce::ModifierKeys buttons)
{
    // Far enough from the last press not to count as a second click.
    time += 1000;
    target = &component;
    send (toWindow (component, p), {});
    time += 20;
    held = buttons;
    send (toWindow (component, p), held);
}

void Mouse::dragBy (juce::Component& component, juce::Point<float> offset, int steps)
{
    const auto start = component.getLocalPoint (&window, position);

    for (int i = 1; i <= steps; ++i)
    {
        time += 20;
        send (toWindow (component, start + offset * ((float) i / (float) steps)), held);
    }
}

void Mouse::release()
{
    time += 20;
    held = {};
    send (position, held);
}

void Mouse::click (juce::Component& component, juce::Point<float> p, juce::ModifierKeys buttons)
{
    press (component, p, buttons);
    release();
}

void Mouse::doubleClick (juce::Component& component, juce::Point<float> p, juce::ModifierKeys keys, int button)
{
    // The keys stay held through both clicks, as a hand holds them.
    press (component, p, keys.withFlags (button));
    held = keys;
    time += 20;
    send (position, held);
    time += 100;
    held = keys.withFlags (button);
    send (toWindow (component, p), held);
    held = keys;
    time += 20;
    send (position, held);
    held = {};
}

void Mouse::hold (juce::ModifierKeys keys)
{
    // As a key press reaches a window: the modifiers change, the pointer stays.
    held = keys.withFlags (held.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);
    time += 20;
    send (position, held);
}

void Mouse::wheel (juce::Component& component, juce::Point<float> p, int notches, juce::ModifierKeys keys)
{
    juce::MouseWheelDetails details {};
    // One notch as the framework reports a wheel's click on Linux.
    details.deltaY = 50.0f / 256.0f * (float) notches;
    details.isSmooth = false;
    details.isReversed = false;
    details.isInertial = false;

    position = toWindow (component, p);
    juce::ModifierKeys::currentModifiers = keys;
    time += 20;

    if (auto* peer = window.getPeer())
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, time, details);

    juce::ModifierKeys::currentModifiers = {};
}

void Mouse::drag (juce::Component& component, juce::Point<float> offset, juce::ModifierKeys buttons)
{
    press (component, component.getLocalBounds().getCentre().toFloat(), buttons);
    dragBy (component, offset);
    release();
}

//==============================================================================
EditorFixture::EditorFixture (bool ownEngine)
{
    if (ownEngine)
        return;

    delete processor->dsp;
    engine = new MeterEngine();
    processor->dsp = engine;
}

EditorFixture::~EditorFixture()
{
    close();
}

PlovexEditor& EditorFixture::open()
{
    close();
    show (dynamic_cast<PlovexEditor*> (processor->createEditorIfNeeded()));
    return *editor;
}

void EditorFixture::show (PlovexEditor* created)
{
    editor.reset (created);
    window = std::make_unique<HostWindow> (*editor);
    mouse = std::make_unique<Mouse> (*window);
}

void EditorFixture::close()
{
    juce::PopupMenu::dismissAllActiveMenus();
    mouse.reset();
    window.reset();

    if (editor != nullptr)
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
}

juce::RangedAudioParameter& EditorFixture::parameter (Plovex::Parameter::Index index)
{
    return *processor->parameterState.getParameter (Plovex::Parameter::IDS[index]);
}

void EditorFixture::automate (Plovex::Parameter::Index index, float plainValue)
{
    auto& p = parameter (index);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

Knob& EditorFixture::knob (Plovex::Parameter::Index index)
{
    for (auto* k : editor->knobs)
        if (k->getComponentID() == Plovex::Parameter::IDS[index])
            return *k;

    throw std::logic_error ("no knob for that parameter");
}

Toggle& EditorFixture::toggle (Plovex::Parameter::Index index)
{
    for (auto* t : editor->toggles)
        if (t->getComponentID() == Plovex::Parameter::IDS[index])
            return *t;

    throw std::logic_error ("no toggle for that parameter");
}

//==============================================================================
void closeDialogs()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // Dismissed, they go (and their answers are given) on the message loop.
    runPendingMessages();
}

void forgetUserSettings()
{
    const auto file = UserSettings::getDefaultFile();
    file.getParentDirectory().deleteRecursively();
    file.getParentDirectory().deleteFile();
    BaseEditor::setWindowScale (1.0f);
}

void writeUserSettings (const std::string& bytes)
{
    const auto file = UserSettings::getDefaultFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
}
} // namespace QLM::Test
