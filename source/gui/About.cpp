#include "About.h"

#include "Pictures.h"
#include "ProductFont.h"

#include <cmath>

namespace QLM
{
About::About (const juce::String& version, const juce::String& buildNumber)
    : juce::Component ("About"),
      versionText ("VERSION " + version + " BUILD " + buildNumber)
{
    setOpaque (true);

    picture.setImage (Pictures::fromResource (PluginBinaryData::About_png, PluginBinaryData::About_pngSize));
    // Clicks on the picture reach mouseUp and hide the panel.
    picture.addMouseListener (this, false);
    addAndMakeVisible (picture);

    typeface = productTypeface();

    // Measured a little larger than it is drawn, which leaves the label some room.
    const auto width = (int) std::ceil (textWidth (versionText, fontOf (typeface, 16.0f)));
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
