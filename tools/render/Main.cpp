#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

namespace
{
/** The framework's stream interface onto stdout or stderr. */
class StandardStream final : public juce::OutputStream
{
public:
    explicit StandardStream (std::FILE* f) : file (f) {}

    void flush() override { std::fflush (file); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return written; }

    bool write (const void* data, size_t numBytes) override
    {
        written += (juce::int64) numBytes;
        return std::fwrite (data, 1, numBytes, file) == numBytes;
    }

private:
    std::FILE* file;
    juce::int64 written = 0;
};
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameter state wants the framework's message manager; its
    // loop never needs to run.
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    StandardStream out (stdout), err (stderr);
    return QLM::Render::run (arguments, out, err, isatty (STDERR_FILENO) == 1);
}
