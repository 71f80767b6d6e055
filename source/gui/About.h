#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QLM
{
/** The about panel: the product's about picture with its version and build number,
    covering the window's control area. The editor keeps it behind every other
    child, where the opaque background hides it; the about area and the menu's
    "About..." bring it to the front, and a click on it sends it to the back. */
class About : public juce::Component
{
public:
    /** The version and build number shown: "VERSION 3.0.0 BUILD 336". */
    About (const juce::String& version, const juce::String& buildNumber);
    ~About() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Distance of the version label from the panel's right and top edges. */
    static constexpr int versionInset = 115;

    juce::Label versionLabel;
    juce::ImageComponent picture { "AboutBackground" };
    juce::String versionText;

private:
    juce::Typeface::Ptr typeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
} // namespace QLM
