// The window's cost: opening and closing it while another window keeps its pictures
// decoded (the framework's image cache shares them), opening it when every picture
// must be decoded, drawing it in full, and the memory its decoded pictures take.

#include "product/PlovexEditor.h"
#include "product/PlovexProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace
{
using QLM::PlovexEditor;
using QLM::PlovexProcessor;

/** Every picture a window shows, once each, by its decoded pixels. */
std::map<const void*, juce::Image> picturesOf (PlovexEditor& editor)
{
    std::map<const void*, juce::Image> pictures;
    const auto add = [&pictures] (const juce::Image& image) {
        // An invalid image has no pixel data to dereference. The map's copy of each image holds a
        // reference to its pixels, so an address used as a key stays valid, and a second image on
        // the same pixels is dropped by emplace.
        if (image.isValid())
            pictures.emplace (static_cast<const void*> (&*image.getPixelData()), image);
    };

    for (auto* knob : editor.knobs)
        add (knob->filmStrip);
    for (auto* toggle : editor.toggles)
        add (toggle->picture);
    for (auto* toggle : editor.ratioToggles)
        add (toggle->picture);
    for (auto* toggle : editor.meterToggles)
        add (toggle->picture);
    add (editor.background.getImage());
    add (editor.about.picture.getImage());
    add (editor.bannerButton.picture);
    add (editor.menuButton.picture);
    return pictures;
}

// Adds up line stride times height for each distinct picture, so row padding counts and shared
// pixels count once: a stride of 400 bytes over 50 rows adds 20,000.
double pictureBytes (PlovexEditor& editor)
{
    double bytes = 0.0;
    for (auto& [pixels, image] : picturesOf (editor))
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        bytes += (double) data.lineStride * data.height;
    }
    return bytes;
}

std::unique_ptr<PlovexEditor> openEditor (PlovexProcessor& processor)
{
    return std::make_unique<PlovexEditor> (processor);
}

void openAndCloseWhileAnotherIsOpen (benchmark::State& state)
{
    // Declared before the editor, so the editor is destroyed first.
    PlovexProcessor first, second;
    auto open = openEditor (first);

    // The returned pointer is a temporary that dies with the statement, so each iteration times
    // construction and destruction together.
    for (auto _ : state)
        benchmark::DoNotOptimize (openEditor (second));

    state.counters["picture MB"] = pictureBytes (*open) / 1.0e6;
    state.counters["pictures"] = (double) picturesOf (*open).size();
}

void openAndCloseDecodingEveryPicture (benchmark::State& state)
{
    PlovexProcessor processor;

    for (auto _ : state)
    {
        state.PauseTiming();
        // Frees only images nothing else refers to, which works because the previous iteration's
        // editor is already gone; the pause keeps this out of the measured time.
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();

        benchmark::DoNotOptimize (openEditor (processor));
    }
}

// The editor is built once outside the loop, so the time covers rendering into a fresh image at
// scale 1, not opening.
void drawWholeWindow (benchmark::State& state)
{
    PlovexProcessor processor;
    auto editor = openEditor (processor);

    for (auto _ : state)
        benchmark::DoNotOptimize (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f));
}
} // namespace

BENCHMARK (openAndCloseWhileAnotherIsOpen)->Unit (benchmark::kMillisecond);
BENCHMARK (openAndCloseDecodingEveryPicture)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (drawWholeWindow)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // Must outlive every processor and editor the benchmarks create, so it comes first and is
    // destroyed last.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
