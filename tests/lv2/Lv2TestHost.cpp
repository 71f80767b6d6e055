/*
 * Hosts one LV2 plug-in through lilv so tests can drive it as a real host would. The world sets up
 * discovery, finds the plug-in and owns the nodes and URID map that its instances use, so it must
 * outlive them. An instance connects each port once to a buffer of its own. Tests then write
 * control values or queue events, call run, and read the outputs, the returned events or the
 * state. Restoring a state or preset writes port values into those same control buffers, so the
 * plug-in meets them at the next run.
 */
#include "Lv2TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <cstdlib>
#include <cstring>

namespace QLM::Test
{
UridMap::UridMap()
{
    // LV2 calls plain C function pointers, so the lambdas capture nothing and get the object back
    // through the handle. The handle is this object's address, so the map must stay where it was
    // built.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle self, LV2_URID urid) { return static_cast<UridMap*> (self)->unmap (urid); };
}

// Gives the same URI the same id each time. Ids are positions in uris plus one: the first URI is
// stored at uris[0] and gets 1, which leaves 0 free, as LV2 reserves it for "no URID".
LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = ids.find (uri);

    if (found != ids.end())
        return found->second;

    uris.emplace_back (uri);
    const auto id = (LV2_URID) uris.size();
    ids.emplace (uri, id);
    return id;
}

// The reverse of map: id 3 reads uris[2]. Zero and ids not yet handed out give null.
const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> guard (lock);
    return urid > 0 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
Lv2World::Lv2World()
{
    // The built bundle and LV2's own bundles (/usr/lib/lv2), never a copy installed for the user.
    const auto path = juce::File (PLOVEX_LV2_BUNDLE).getParentDirectory().getFullPathName() + ":/usr/lib/lv2";
    // Must be set before lilv_world_load_all, which reads LV2_PATH to find bundles. The 1 replaces
    // a value already in the environment.
    setenv ("LV2_PATH", path.toRawUTF8(), 1);

    world = lilv_world_new();
    lilv_world_load_all (world);

    const auto* plugins = lilv_world_get_all_plugins (world);
    // Null if the bundle was not found under LV2_PATH.
    plugin = lilv_plugins_get_by_uri (plugins, uri (PLOVEX_LV2_URI));
}

Lv2World::~Lv2World()
{
    // Nodes belong to the world, so they are freed before it.
    for (auto* node : nodes)
        lilv_node_free (node);

    lilv_world_free (world);
}

// The world keeps the node until its destructor, so callers must not free it. Each call makes a
// new node, even for the same text.
const LilvNode* Lv2World::uri (const char* text)
{
    nodes.push_back (lilv_new_uri (world, text));
    return nodes.back();
}

// Maps each preset's label to its URI, the form applyPreset takes. A preset without a label is
// left out, and of two with the same label the later one stays.
std::map<juce::String, juce::String> Lv2World::presets()
{
    std::map<juce::String, juce::String> result;
    auto* related = lilv_plugin_get_related (plugin, uri (LV2_PRESETS__Preset));

    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        // Discovery reads only the bundles' manifests. The preset's own file has to be loaded
        // before a label kept there can be found.
        lilv_world_load_resource (world, preset);
        auto* labels = lilv_world_find_nodes (world, preset, uri (LILV_NS_RDFS "label"), nullptr);

        if (labels != nullptr && lilv_nodes_size (labels) > 0)
            result[lilv_node_as_string (lilv_nodes_get_first (labels))] = lilv_node_as_uri (preset);

        lilv_nodes_free (labels);
    }

    lilv_nodes_free (related);
    return result;
}

//==============================================================================
Lv2Instance::Lv2Instance (Lv2World& world, Options o)
    : host (world),
      maxBlock (o.maxBlockLength),
      sidechain (o.sidechainConnected),
      maxBlockLength (o.maxBlockLength)
{
    auto& urids = host.urids;
    // The option holds a pointer to the maxBlockLength member, not its value, so the member has to
    // live as long as the options are in use.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                         urids.map (LV2_ATOM__Int), &maxBlockLength });
    // The zeroed entry ends the array. It is added before options.data() is taken below, since a
    // push_back may move the storage.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    featureStorage = { { LV2_URID__map, &urids.mapFeature },
                       { LV2_URID__unmap, &urids.unmapFeature },
                       { LV2_OPTIONS__options, options.data() },
                       { LV2_BUF_SIZE__boundedBlockLength, nullptr } };

    // LV2 wants a null-terminated array of pointers. These point into featureStorage, which must
    // not be resized afterwards; the array is passed again when state is saved or restored.
    for (auto& feature : featureStorage)
        features.push_back (&feature);
    features.push_back (nullptr);

    const auto numPorts = lilv_plugin_get_num_ports (host.plugin);
    // The ports are connected to addresses inside these vectors, so their sizes are fixed from
    // here on. Resizing one would leave the plug-in with dangling pointers.
    controls.assign (numPorts, 0.0f);
    audio.assign (numPorts, std::vector<float> ((size_t) maxBlock, 0.0f));
    atoms.assign (numPorts, {});
    sequenceUrid = urids.map (LV2_ATOM__Sequence);
    chunkUrid = urids.map (LV2_ATOM__Chunk);

    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (host.plugin, nullptr, nullptr, defaults.data());

    // lilv reports NaN for a port without a default; such a port keeps 0.
    for (uint32_t i = 0; i < numPorts; ++i)
        if (! std::isnan (defaults[i]))
            controls[i] = defaults[i];

    instance = lilv_plugin_instantiate (host.plugin, o.sampleRate, features.data());

    // Without o.connect the ports stay unconnected and o.activate is not looked at.
    if (instance == nullptr || ! o.connect)
        return;

    const auto* audioClass = host.uri (LV2_CORE__AudioPort);
    const auto* sidechainProperty = host.uri (LV2_CORE__isSideChain);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (host.plugin, i);

        if (lilv_port_is_a (host.plugin, port, audioClass))
        {
            const bool isSidechain = lilv_port_has_property (host.plugin, port, sidechainProperty);
            // An unconnected sidechain is passed as a null pointer, which the plug-in can tell
            // apart from a connected but silent one.
            lilv_instance_connect_port (instance, i, isSidechain && ! sidechain ? nullptr : audio[i].data());
        }
        else if (lilv_port_is_a (host.plugin, port, host.uri (LV2_ATOM__AtomPort)))
        {
            // Room for a few messages each way, as hosts give (jalv: 4096 bytes and up).
            atoms[i].assign (1024, 0);
            (lilv_port_is_a (host.plugin, port, host.uri (LV2_CORE__InputPort)) ? atomInput : atomOutput) = i;
            // The elements are uint64_t, which gives 1024 * 8 = 8192 bytes with the 64-bit
            // alignment atoms need.
            lilv_instance_connect_port (instance, i, atoms[i].data());
        }
        else
        {
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
    }

    if (o.activate)
        lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

// An unknown symbol gives UINT32_MAX, which the callers' checks against controls.size() catch.
uint32_t Lv2Instance::portIndex (const char* symbol) const
{
    auto* node = lilv_new_string (host.world, symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (host.plugin, node);
    lilv_node_free (node);
    return port != nullptr ? lilv_port_get_index (host.plugin, port) : UINT32_MAX;
}

// The reference is the memory the plug-in's port is connected to, so a value written here is seen
// at the next run. An unknown symbol makes at() throw.
float& Lv2Instance::port (const char* symbol)
{
    const auto index = portIndex (symbol);
    jassert (index < controls.size());
    return controls.at (index);
}

void Lv2Instance::run (const std::vector<const float*>& inputs, float* outLeft, float* outRight, int numSamples)
{
    jassert (numSamples <= maxBlock);

    // Ports 0 to 3 are taken as the main and sidechain inputs, 4 and 5 as the outputs. A missing
    // input is filled with silence, so samples of an earlier block do not play again.
    for (size_t c = 0; c < 4; ++c)
    {
        auto& buffer = audio[c];

        if (c < inputs.size() && inputs[c] != nullptr)
            std::copy (inputs[c], inputs[c] + numSamples, buffer.begin());
        else
            std::fill (buffer.begin(), buffer.end(), 0.0f);
    }

    // Needed before each run: the plug-in has written over the output room, and events already
    // delivered must not be sent twice.
    prepareAtomPorts();
    lilv_instance_run (instance, (uint32_t) numSamples);

    if (outLeft != nullptr)
        std::copy (audio[4].begin(), audio[4].begin() + numSamples, outLeft);
    if (outRight != nullptr)
        std::copy (audio[5].begin(), audio[5].begin() + numSamples, outRight);
}

// Takes a whole atom, header included, and copies it. It waits until the next run.
void Lv2Instance::sendEvent (const void* atom, uint32_t totalSize)
{
    const auto* bytes = static_cast<const uint8_t*> (atom);
    pendingEvents.emplace_back (bytes, bytes + totalSize);
}

void Lv2Instance::prepareAtomPorts()
{
    if (atomInput < atoms.size())
    {
        auto& buffer = atoms[atomInput];
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
        const auto capacity = (uint32_t) (buffer.size() * sizeof (uint64_t));
        sequence->atom.type = sequenceUrid;
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;

        for (const auto& event : pendingEvents)
        {
            // atom.size leaves out the sequence's own 8-byte header. An empty sequence has size 8,
            // so the first event goes at byte 16.
            const auto used = (uint32_t) sizeof (LV2_Atom) + sequence->atom.size;
            // An event is an 8-byte time stamp followed by the atom, whose header event.size()
            // already counts. A 20-byte atom needs 28 bytes, padded to 32, so the sequence size
            // grows from 8 to 40.
            const auto needed = (uint32_t) sizeof (LV2_Atom_Event) - (uint32_t) sizeof (LV2_Atom) + (uint32_t) event.size();

            // The first message that does not fit ends the loop; it and those after it are dropped
            // by the clear below.
            if (used + lv2_atom_pad_size (needed) > capacity)
                break;

            auto* at = reinterpret_cast<uint8_t*> (buffer.data()) + used;
            const int64_t frames = 0;
            std::memcpy (at, &frames, sizeof (frames));
            std::memcpy (at + sizeof (frames), event.data(), event.size());
            sequence->atom.size += lv2_atom_pad_size (needed);
        }

        pendingEvents.clear();
    }

    if (atomOutput < atoms.size())
    {
        // The room the plug-in may fill, as a chunk: the plug-in writes its sequence over it.
        auto* room = reinterpret_cast<LV2_Atom*> (atoms[atomOutput].data());
        room->type = chunkUrid;
        // The size leaves out the atom's own header: 8192 - 8 = 8184 bytes.
        room->size = (uint32_t) (atoms[atomOutput].size() * sizeof (uint64_t) - sizeof (LV2_Atom));
    }
}

// Copies out the events of the last run, each as a whole atom with its header. The next run
// overwrites the buffer.
std::vector<std::vector<uint8_t>> Lv2Instance::receivedEvents() const
{
    std::vector<std::vector<uint8_t>> events;

    if (atomOutput >= atoms.size())
        return events;

    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atoms[atomOutput].data());

    // Still a chunk, as prepareAtomPorts left it, if the plug-in wrote no sequence.
    if (sequence->atom.type != sequenceUrid)
        return events;

    for (auto* event = lv2_atom_sequence_begin (&sequence->body); ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
         event = lv2_atom_sequence_next (event))
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (&event->body);
        events.emplace_back (bytes, bytes + lv2_atom_total_size (&event->body));
    }

    return events;
}

void Lv2Instance::run (int numSamples)
{
    run ({}, nullptr, nullptr, numSamples);
}

// lilv calls this for each port value in a state, with self as the instance. The value is
// converted to float; unknown symbols and other types or sizes leave the ports alone.
void Lv2Instance::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& instance = *static_cast<Lv2Instance*> (self);
    auto& urids = instance.host.urids;
    const auto index = instance.portIndex (symbol);

    if (index >= instance.controls.size())
        return;

    if (type == urids.map (LV2_ATOM__Float) && size == sizeof (float))
        instance.controls[index] = *static_cast<const float*> (value);
    else if (type == urids.map (LV2_ATOM__Double) && size == sizeof (double))
        instance.controls[index] = (float) *static_cast<const double*> (value);
    else if (type == urids.map (LV2_ATOM__Int) && size == sizeof (int32_t))
        instance.controls[index] = (float) *static_cast<const int32_t*> (value);
}

// The counterpart for saving. The pointer leads into controls and stays owned by the instance.
const void* Lv2Instance::getPortValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& instance = *static_cast<Lv2Instance*> (self);
    const auto index = instance.portIndex (symbol);

    if (index >= instance.controls.size())
    {
        *size = 0;
        *type = 0;
        return nullptr;
    }

    *size = sizeof (float);
    *type = instance.host.urids.map (LV2_ATOM__Float);
    return &instance.controls[index];
}

// Saves as a host does: lilv collects the port values through getPortValue and the plug-in's own
// state, then writes both as Turtle.
std::string Lv2Instance::saveState()
{
    auto* state = lilv_state_new_from_instance (host.plugin, instance, &host.urids.mapFeature, nullptr, nullptr, nullptr,
                                                nullptr, getPortValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                features.data());
    char* text = lilv_state_to_string (host.world, &host.urids.mapFeature, &host.urids.unmapFeature, state,
                                       "urn:plovex:test:state", nullptr);
    std::string result (text != nullptr ? text : "");
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

void Lv2Instance::restoreState (const std::string& turtle)
{
    auto* state = lilv_state_new_from_string (host.world, &host.urids.mapFeature, turtle.c_str());
    // ASSERT_NE returns from this function only, so the test calling it carries on after the
    // failure.
    ASSERT_NE (state, nullptr) << "the state reads";
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    lilv_state_free (state);
}

void Lv2Instance::applyPreset (const juce::String& presetUri)
{
    auto* node = lilv_new_uri (host.world, presetUri.toRawUTF8());
    // The preset's file must be loaded first, or the world has no state to build from.
    lilv_world_load_resource (host.world, node);
    auto* state = lilv_state_new_from_world (host.world, &host.urids.mapFeature, node);
    lilv_node_free (node);
    ASSERT_NE (state, nullptr) << presetUri;
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    lilv_state_free (state);
}

// Calls the plug-in's save directly, without lilv, to get the exact bytes under its storedState
// key. Empty if it has no state interface or does not store that key.
juce::MemoryBlock Lv2Instance::storedState()
{
    const auto* descriptor = lilv_instance_get_descriptor (instance);
    const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));

    struct Capture
    {
        LV2_URID key;
        juce::MemoryBlock bytes;
    } capture { host.urids.map ((juce::String (PLOVEX_LV2_URI) + "#storedState").toRawUTF8()), {} };

    if (state == nullptr)
        return {};

    state->save (
        lilv_instance_get_handle (instance),
        [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status {
            auto& c = *static_cast<Capture*> (handle);
            // Other keys are skipped but still answered with success, so the plug-in goes on
            // saving.
            if (key == c.key)
                c.bytes.replaceAll (value, size);
            return LV2_STATE_SUCCESS;
        },
        &capture, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());

    return capture.bytes;
}

std::map<juce::String, double> Lv2Instance::storedValues()
{
    return valuesOfStoredState (storedState());
}

// Reads only the root's direct children. With Mix 0.5 at the top and Mix 0.125 inside a nested
// slot, the result is 0.5. Bytes that do not hold JUCE's binary XML give an empty map.
std::map<juce::String, double> valuesOfStoredState (const juce::MemoryBlock& state)
{
    std::map<juce::String, double> values;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        for (auto* entry : xml->getChildIterator())
            values[entry->getStringAttribute ("id")] = entry->getDoubleAttribute ("value");

    return values;
}
} // namespace QLM::Test
