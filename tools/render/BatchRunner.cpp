/*
 * Renders a list of jobs on a thread pool and blocks until the last one has reported. Jobs share
 * the renderer and the progress display, which are therefore called from several threads at once.
 */
#include "BatchRunner.h"

#include <atomic>

namespace QLM::Render
{
BatchRunner::BatchRunner (const FileRenderer& r, ProgressDisplay& p) : renderer (r), progress (p) {}

std::vector<juce::Result> BatchRunner::run (const std::vector<RenderJob>& jobs, int threads)
{
    std::vector<juce::Result> results (jobs.size(), juce::Result::ok());

    // Without jobs nothing would signal allDone, and the wait below would never end.
    if (jobs.empty())
        return results;

    // Eight threads for three jobs become three, and zero becomes one.
    juce::ThreadPool pool (juce::jlimit (1, (int) jobs.size(), threads));
    std::atomic<size_t> remaining { jobs.size() };
    juce::WaitableEvent allDone;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        pool.addJob ([this, i, &jobs, &results, &remaining, &allDone] {
            const int file = (int) i;
            // Each job writes just its own slot, so results keep the jobs' order whichever
            // finishes first.
            results[i] = renderer.render (jobs[i], [this, file] (double done) { progress.update (file, done); });
            progress.finished (file, results[i].wasOk());

            // Counted down after the result is stored: zero means that each slot is filled.
            if (--remaining == 0)
                allDone.signal();
        });
    }

    allDone.wait();
    return results;
}
} // namespace QLM::Render
