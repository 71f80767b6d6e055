#pragma once

// A small LV2 host on lilv, as Linux hosts are built: it loads the built bundle,
// instantiates the plug-in with the features a host gives, sets control ports
// directly, runs blocks, saves and restores state and applies presets.

#include <juce_core/juce_core.h>

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The sidechain port property and the enabled designation, which Debian's LV2
// headers (1.18.4) describe in their Turtle but do not name yet.
#ifndef LV2_CORE__isSideChain
 #define LV2_CORE__isSideChain LV2_CORE_PREFIX "isSideChain"
#endif
#ifndef LV2_CORE__enabled
 #define LV2_CORE__enabled LV2_CORE_PREFIX "enabled"
#endif

namespace QLM::Test
{
/** The host's URID map and unmap. */
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

/** The lilv world with the built bundle and LV2's own bundles loaded. */
class Lv2World
{
public:
    Lv2World();
    ~Lv2World();

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;

    /** A node the world owns until it ends. */
    const LilvNode* uri (const char* text);

    /** The factory presets' URIs, by their label. */
    std::map<juce::String, juce::String> presets();

private:
    std::vector<LilvNode*> nodes;
};

/** One instance of the plug-in with every port connected to the host's buffers. */
class Lv2Instance
{
public:
    struct Options
    {
        double sampleRate = 48000.0;
        int maxBlockLength = 512;
        bool sidechainConnected = true;
        bool activate = true;
        bool connect = true;
    };

    explicit Lv2Instance (Lv2World& world) : Lv2Instance (world, Options()) {}
    Lv2Instance (Lv2World& world, Options options);
    ~Lv2Instance();

    bool isValid() const noexcept { return instance != nullptr; }

    uint32_t portIndex (const char* symbol) const;
    float& port (const char* symbol);
    float& port (uint32_t index) { return controls[index]; }

    /** Runs one block: the inputs (main, then sidechain; missing channels silent)
        in, the two outputs out. */
    void run (const std::vector<const float*>& inputs, float* outLeft, float* outRight, int numSamples);
    void run (int numSamples);

    /** An atom event for the plug-in's atom input port at the next run (frame 0). */
    void sendEvent (const void* atom, uint32_t totalSize);
    /** The atom events the plug-in wrote on its atom output port in the last run
        (read from the port's buffer, so that a run itself allocates nothing). */
    std::vector<std::vector<uint8_t>> receivedEvents() const;

    /** The host's saved state (a lilv state in Turtle), and its restore. */
    std::string saveState();
    void restoreState (const std::string& turtle);
    void applyPreset (const juce::String& presetUri);

    /** The bytes the plug-in stores under its state key, asked of its own state interface. */
    juce::MemoryBlock storedState();
    /** Each parameter's plain value (by ID) in the stored state. */
    std::map<juce::String, double> storedValues();

    LilvInstance* instance = nullptr;
    std::vector<float> controls;  // one per port; audio ports' entries unused
    std::vector<std::vector<float>> audio;
    /** Atom ports' buffers, 8-byte aligned: the input's sequence, the output's room. */
    std::vector<std::vector<uint64_t>> atoms;
    Lv2World& host;

private:
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
    static const void* getPortValue (const char* symbol, void* self, uint32_t* size, uint32_t* type);

    void prepareAtomPorts();

    std::vector<std::vector<uint8_t>> pendingEvents;
    uint32_t atomInput = UINT32_MAX, atomOutput = UINT32_MAX;
    LV2_URID sequenceUrid = 0, chunkUrid = 0;
    int maxBlock;
    bool sidechain;
    int32_t maxBlockLength;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;
};

/** Plain values from stored-state bytes ("VC2!", length, XML). */
std::map<juce::String, double> valuesOfStoredState (const juce::MemoryBlock& state);
} // namespace QLM::Test
