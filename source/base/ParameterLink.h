#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace QLM
{
/** Makes one parameter follow another while enabled. Mode 2 (the gain link) moves
    the partner by the same normalised amount in the opposite direction, mode 1 in
    the same direction, any other mode copies the value. Movements made while the
    link is disabled are only recorded, so enabling it never makes the partner jump.

    Changes arrive on whatever thread makes them: the editor's knob on the message
    thread, host automation on the audio thread, at the same time. Every movement is
    measured once against the value recorded before it; the partner's own change,
    reported back on the thread that makes it, is only recorded. A movement that
    arrives while another thread is updating a partner is queued and applied by that
    thread before it lets go, so no thread waits for another and none is lost. */
class ParameterLink : public juce::AudioProcessorValueTreeState::Listener
{
public:
    ParameterLink (juce::AudioProcessorValueTreeState& parameterState,
                   const juce::String& firstParameterId,
                   const juce::String& secondParameterId);
    ~ParameterLink() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** While one lives, changes made on this thread are only recorded: a program
        change or a restored state sets both gains exactly, whether the link is on. */
    class ScopedRecordOnly
    {
    public:
        explicit ScopedRecordOnly (const ParameterLink& link);
        ~ScopedRecordOnly();

    private:
        const ParameterLink* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedRecordOnly)
    };

    /** Set while some thread is updating a partner. */
    std::atomic<bool> updating { false };
    /** Written by the editor while the right mouse button is held on the input knob. */
    std::atomic<bool> enabled { false };
    juce::AudioProcessorValueTreeState& state;
    juce::String firstId;
    juce::String secondId;
    std::atomic<float> lastValues[2];
    int linkMode = 2;

private:
    void applyPendingMovements();
    void setPartner (int side, float normalisedValue);

    /** Normalised movement still to be applied to each side. */
    std::atomic<float> pending[2] { { 0.0f }, { 0.0f } };

    JUCE_DECLARE_NON_COPYABLE (ParameterLink)
};
} // namespace QLM
