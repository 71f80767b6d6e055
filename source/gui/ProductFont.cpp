/*
 * Loads the embedded typeface and hides the framework's differing font calls behind two helpers,
 * so that callers need no version checks of their own. Each productTypeface call asks for the
 * typeface again, so a component fetches it once and keeps the pointer.
 */
#include "ProductFont.h"

#include <CommonBinaryData.h>

namespace QLM
{
juce::Typeface::Ptr productTypeface()
{
    // Not kept in a static: a plug-in's statics outlive the framework's font machinery.
    return juce::Typeface::createSystemTypefaceFor (CommonBinaryData::source_sans_pro_otf,
                                                    (size_t) CommonBinaryData::source_sans_pro_otfSize);
}

juce::Font fontOf (const juce::Typeface::Ptr& typeface, float height)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
   #else
    return juce::Font (typeface).withHeight (height);
   #endif
}

float textWidth (const juce::String& text, const juce::Font& font)
{
   #if JUCE_MAJOR_VERSION >= 8
    // Measured with the same font that will draw the text, or the width will not match.
    return juce::GlyphArrangement::getStringWidth (font, text);
   #else
    return font.getStringWidthFloat (text);
   #endif
}
} // namespace QLM
