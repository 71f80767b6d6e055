#pragma once

#include "../base/BaseProcessor.h"
#include "../base/ParameterLink.h"

namespace QLM
{
/** Plovex as the host meets it: three buses (Input, Output, Sidechain), the
    compressor engine, twelve parameters plus the gain-reduction meter, and the
    factory presets. */
class PlovexProcessor final : public BaseProcessor
{
public:
    PlovexProcessor();
    ~PlovexProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;
    void createParameters() override;
    void createPresets() override;

    /** A program, a restored state or a settings slot sets both gains exactly, even while the editor
        holds the gain link on. */
    void setCurrentProgram (int index) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setAllParameters (const float* normalised, int count) override;

    /** Couples "Input gain" and "Output Gain" in opposite directions while enabled. */
    ParameterLink* gainLink = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlovexProcessor)
};
} // namespace QLM
