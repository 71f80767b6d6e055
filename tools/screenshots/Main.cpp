// plovex_screenshots: takes the manual's pictures of Plovex's window from the screen.
// It hosts the built VST3 as a DAW does, on the display it is given (a virtual one
// under xvfb-run), walks through the views the manual shows and saves each as a PNG
// into the folder named on its command line (docs/images for the manual).

#include "HostFrame.h"
#include "ManualViews.h"
#include "Screen.h"
#include "support/WaitUntil.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <iostream>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using namespace QLM::Test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The host: the built VST3 in a bare window at the screen's top left. */
class ScreenshotHost final : public ViewsHost
{
public:
    explicit ScreenshotHost (std::unique_ptr<juce::AudioPluginInstance> loaded) : instance (std::move (loaded))
    {
        instance->prepareToPlay (sampleRate, blockSize);
    }

    ~ScreenshotHost() override
    {
        close();
        instance->releaseResources();
    }

    juce::AudioPluginInstance& plugin() override { return *instance; }

    void open (const char* size) override
    {
        close();
        chooseSize (size);
        editor.reset (instance->createEditorIfNeeded());
        if (editor == nullptr)
            return;

        frame = std::make_unique<HostFrame> (*editor);

        // Drawn: not one colour, and the same in two looks in a row.
        Screen::Pixels last;
        settleUntil ([&] {
            auto now = Screen::capture ({ 0, 0, editor->getWidth(), editor->getHeight() });
            const bool drawn = ! Screen::isOneColour (now) && Screen::differingShare (last, now) == 0.0;
            last = std::move (now);
            return drawn;
        });
    }

    void close() override
    {
        // The framework's embedding answers some of what the display tells it of the
        // plug-in's window later, on the message loop, and only while the window is
        // there: everything that has come is handled before it goes, and after.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        frame.reset();
        editor.reset();
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    bool settleUntil (const std::function<bool()>& condition) override
    {
        return waitUntil (condition, eventDeadline, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); });
    }

private:
    static void chooseSize (const char* size)
    {
        const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                  .getChildFile ("Quillmere/settings.json");
        settings.getParentDirectory().deleteRecursively();

        if (size != nullptr)
        {
            settings.getParentDirectory().createDirectory();
            settings.replaceWithText (juce::String (R"({"gui_size": ")") + size + "\"}");
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostFrame> frame;
};

int fail (const juce::String& message)
{
    std::cerr << "plovex_screenshots: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "usage: plovex_screenshots FOLDER\n"
                     "  takes the manual's pictures of the window of the VST3 built beside it\n"
                     "  (" PLOVEX_VST3_BINARY ") and saves them as PNG files into FOLDER\n";
        return 2;
    }

    Screen::tolerateErrors();
    if (std::getenv ("DISPLAY") == nullptr)
        return fail ("no display: run it under xvfb-run");

    // The user's own settings and presets stay out of the pictures.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_DATA_HOME");
    unsetenv ("XDG_CONFIG_HOME");

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
        return fail ("cannot write into " + folder.getFullPathName());

    juce::ScopedJuceInitialiser_GUI framework;
    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> types;
    // The bundle: Plovex.vst3/Contents/x86_64-linux/Plovex.so.
    const auto bundle = juce::File (PLOVEX_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    vst3.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
        return fail ("the built VST3 did not load: " PLOVEX_VST3_BINARY);

    juce::String error;
    auto instance = vst3.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return fail ("the built VST3 did not load: " + error);

    int faults = 0;
    bool walked = false;
    {
        ScreenshotHost host (std::move (instance));
        walked = walkTheManualsViews (
            host,
            [&] (const juce::Image& picture, const char* name) {
                const auto file = folder.getChildFile (name);
                file.deleteFile();
                juce::FileOutputStream stream (file);
                if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, stream))
                    ++faults, std::cerr << "plovex_screenshots: could not write " << file.getFullPathName() << std::endl;
                else
                    std::cout << "plovex_screenshots: " << file.getFullPathName() << std::endl;
            },
            [&] (bool shown, const char* what) {
                if (! shown)
                    ++faults, std::cerr << "plovex_screenshots: not on screen: " << what << std::endl;
            });
    }

    if (! walked)
        return fail ("a view could not be reached");

    return faults == 0 ? 0 : 1;
}
