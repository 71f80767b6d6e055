#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace QLM
{
/** The Standalone window's contents: the plug-in's editor, with the yellow bar
    "Audio input is muted to avoid feedback loop" above it while the input is muted.
    The bar's "Settings..." button opens the audio settings, where the input is
    unmuted. The window follows the editor's size on screen (its scale included). */
class StandaloneContent final : public juce::Component, private juce::ComponentListener, private juce::Value::Listener
{
public:
    StandaloneContent (juce::AudioProcessor& processor, juce::Value& muteInput, std::function<void()> showSettings);
    ~StandaloneContent() override;

    void resized() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    static constexpr int noticeHeight = 30;

private:
    class MutedNotice final : public juce::Component
    {
    public:
        explicit MutedNotice (std::function<void()> showSettings);
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::Label text { "notification", "Audio input is muted to avoid feedback loop" };
        juce::TextButton settingsButton { "Settings..." };
    };

    void valueChanged (juce::Value& value) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void fitEditor();

    juce::AudioProcessor& processor;
    MutedNotice notice;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMuted;
    bool showingNotice = false;
    bool fitting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneContent)
};
} // namespace QLM
