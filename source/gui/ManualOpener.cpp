#include "ManualOpener.h"

namespace QLM
{
juce::Array<juce::File> ManualOpener::installedLocations (const juce::String& productName)
{
    const auto file = "Quillmere/Manuals/" + productName + ".pdf";
    const auto userData = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    const auto system = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory);
    return { userData.getChildFile (file), system.getChildFile (file) };
}

juce::URL ManualOpener::onlineAddress (const juce::String& productName)
{
    return juce::URL ("https://quillmere.example/files/content/products/tamsin_kv-22/Quillmere_" + productName
                      + "_Manual.pdf");
}

void ManualOpener::open (const juce::String& productName) const
{
    for (const auto& file : locations.isEmpty() ? installedLocations (productName) : locations)
    {
        if (file != juce::File() && file.exists())
        {
            if (openFile != nullptr)
                openFile (file);
            else
                file.startAsProcess();
            return;
        }
    }

    const auto address = onlineAddress (productName);

    if (openAddress != nullptr)
        openAddress (address);
    else
        address.launchInDefaultBrowser();
}
} // namespace QLM
