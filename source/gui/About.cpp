#include "About.h"

#include "Pictures.h"

#include <cmath>

namespace QLM
{
namespace
{
juce::Font fontOf (const juce::Typeface::Ptr& typeface, float height)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
   #else
    return juce::Font (typeface).withHeight (height);
   #endif
}

float widthOf (const juce::String& text, const juce::Font& font)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
   #else
    return font.getStringWidthFloat (text);
   #endif
}
} // namespace

About::About (const juce::String& version, const juce::String& buildNumber)
    : juce::Component ("About"),
      versionText ("VERSION " + version + " BUILD " + buildNumber)
{
    setOpaque (true);

    picture.setImage (Pictures::fromResource (PluginBinaryData::About_png, PluginBinaryData::About_pngSize));
    // Clicks on the picture reach mouseUp and hide the panel.
    picture.addMouseListener (this, false);
    addAndMakeVisible (picture);

    typeface = juce::Typeface::createSystemTypefaceFor (CommonBinaryData::source_sans_pro_otf,
                                                        (size_t) CommonBinaryData::source_sans_pro_otfSize);

    // Measured a little larger than it is drawn, which leaves the label some room.
    const auto width = (int) std::ceil (widthOf (versionText, fontOf (typeface, 16.0f)));
    versionLabel.setSize (width, 14);
    versionLabel.setText (versionText, juce::dontSendNotification);
    versionLabel.setFont (fontOf (typeface, 14.0f));
    addAndMakeVisible (versionLabel);
}

About::~About()
{
    picture.removeMouseListener (this);
}

void About::mouseUp (const juce::MouseEvent&)
{
    toBack();
}

void About::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void About::resized()
{
    picture.setBounds (getLocalBounds());
    versionLabel.setTopLeftPosition (getWidth() - versionLabel.getWidth() - versionInset, versionInset);
}
} // namespace QLM
