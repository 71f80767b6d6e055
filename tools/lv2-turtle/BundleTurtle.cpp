/*
 * Builds the Turtle text of an LV2 bundle as strings; writing them to disk is left to the caller.
 * The functions share no state: they read the processor and the facts and return new text. Control
 * ports, preset values and the round-trip check all pass through portValue with the same parameter
 * index, so parameterIds, CONTROLS and a preset's values must keep one common order. The texts
 * also refer to each other by URI, port symbol and file name, so a name changed in one of them has
 * to change in the others. Run valuesThatDoNotComeBack before the texts are used, as the writers
 * themselves do not check that values survive.
 */
#include "BundleTurtle.h"

#include "lv2/PlovexPorts.h"

#include <charconv>
#include <tuple>

namespace QLM::Lv2Turtle
{
namespace
{
using namespace Plovex::Lv2;

// Put at the head of each of the four texts, because a Turtle prefix holds just for the document
// that declares it. A term written below with a new prefix needs its line here, or the file will
// not parse.
const char* const prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
                             "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

/** The shortest decimal that reads back as the same float, always with a point
    or an exponent (a Turtle decimal or double, never an integer). */
juce::String number (float value)
{
    // The array starts as zeros, but the length comes from written.ptr, since to_chars adds no
    // terminator. Being locale-independent, to_chars writes a point even where the system locale
    // uses a comma.
    char text[32] {};
    const auto written = std::to_chars (text, text + sizeof (text) - 1, value);
    juce::String result (text, (size_t) (written.ptr - text));

    // A whole value such as 1 comes out of to_chars as "1" and becomes "1.0". 100000 comes out as
    // "1e+05", which already has an exponent and stays as it is. Infinity and NaN get no suffix,
    // since "inf.0" would be no number at all.
    if (! result.containsAnyOf (".eE") && ! result.containsIgnoreCase ("inf") && ! result.containsIgnoreCase ("nan"))
        result << ".0";

    return result;
}

/** A Turtle string literal. */
juce::String quoted (const juce::String& text)
{
    // Backslashes are doubled before the quotes are escaped. In the other order the backslash put
    // before a quote would itself be doubled and the quote would end the literal early. With this
    // order a"b becomes a\"b.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// The index counts parameters, not ports: portOf turns it into a port index. The reference stays
// owned by the processor's parameterState, so it must not outlive the processor.
juce::RangedAudioParameter& parameterAt (BaseProcessor& processor, int index)
{
    // The lookup goes by ID, so each entry of parameterIds has to name a registered parameter. The
    // assertion below checks that in debug builds alone.
    auto* parameter = processor.parameterState.getParameter (processor.parameterIds[index]);
    jassert (parameter != nullptr);
    return *parameter;
}

// A parameter that is no AudioParameterChoice gives an empty list, so its size is 0. The
// round-trip check hands that 0 to plainValue as the number of choices.
juce::StringArray choicesOf (juce::RangedAudioParameter& parameter)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return choice->choices;

    return {};
}

/** The port value of a parameter's normalised value (a preset's or a default). */
float portValueOfNormalised (BaseProcessor& processor, int index, float normalised)
{
    // There are two scales to cross: convertFrom0to1 turns the normalised 0 to 1 into the
    // parameter's plain value, and portValue turns that into what the port carries. Passing a
    // normalised value straight to portValue would give wrong numbers for a parameter whose plain
    // range is not 0 to 1.
    auto& parameter = parameterAt (processor, index);
    return portValue (index, parameter.convertFrom0to1 (normalised));
}

// Returns the inside of one port's blank node, without its brackets; pluginDescription adds those
// when it joins the ports. The group is expected as a finished <URI>, while the channel is a bare
// word that gets the pg: prefix here.
juce::String audioPort (uint32_t index, const char* symbol, const char* name, bool input, const char* group,
                        const char* channel, bool sidechain)
{
    // Each property but the last ends in a semicolon. The designation closes the node and so has
    // none; a property added after it would need one placed before.
    juce::String port;
    port << "\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
         << "\t\tlv2:index " << (int) index << " ;\n"
         << "\t\tlv2:symbol " << quoted (symbol) << " ;\n"
         << "\t\tlv2:name " << quoted (name) << " ;\n";

    // connectionOptional lets a host leave the sidechain unconnected, so the plug-in has to cope
    // with null buffers on these two ports.
    if (sidechain)
        port << "\t\tlv2:portProperty lv2:isSideChain , lv2:connectionOptional ;\n";

    port << "\t\tpg:group " << group << " ;\n"
         << "\t\tlv2:designation pg:" << channel << "\n";
    return port;
}

// Describes one parameter as a control input, again without the enclosing brackets. The common
// properties come first, and the branch for the control's unit adds the range and ends the node.
juce::String controlPort (BaseProcessor& processor, int index)
{
    auto& parameter = parameterAt (processor, index);
    // CONTROLS is read with the same index as parameterIds, so inserting a parameter in one table
    // and not in the other would give ports the symbol and unit of their neighbour.
    const auto& control = CONTROLS[index];
    const auto choices = choicesOf (parameter);

    juce::String port;
    // Hosts and presets identify a port by its symbol, so changing one breaks saved sessions,
    // while the name is just for display. The default is given in port units, like the minimum and
    // maximum below.
    port << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << (int) portOf (index) << " ;\n"
         << "\t\tlv2:symbol " << quoted (control.symbol) << " ;\n"
         << "\t\tlv2:name " << quoted (parameter.getName (256)) << " ;\n"
         << "\t\tlv2:default " << number (portValueOfNormalised (processor, index, parameter.getDefaultValue())) << " ;\n";

    // There is no default branch: a new unit needs its own case, or its port would get no range
    // and its text would end in a dangling semicolon.
    switch (control.unit)
    {
        case Unit::toggle:
            port << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
                 << "\t\tlv2:portProperty lv2:toggled , lv2:integer\n";
            break;

        case Unit::choice:
        {
            // A choice travels as its position in the list, so four choices give a maximum of 3.0
            // and scale points 0.0, 1.0, 2.0 and 3.0. The control must belong to an
            // AudioParameterChoice, as an empty list would give a maximum of -1.0.
            port << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum " << number ((float) (choices.size() - 1)) << " ;\n"
                 << "\t\tlv2:portProperty lv2:enumeration , lv2:integer ;\n"
                 << "\t\tlv2:scalePoint ";

            for (int c = 0; c < choices.size(); ++c)
                port << (c > 0 ? " , " : "") << "[\n\t\t\trdfs:label " << quoted (choices[c]) << " ;\n\t\t\trdf:value "
                     << number ((float) c) << "\n\t\t]";

            port << "\n";
            break;
        }

        case Unit::decibels:
        case Unit::position:
        case Unit::hertz:
        case Unit::percent:
        {
            // Here 0 and 1 go in as plain values, without convertFrom0to1. The bounds therefore
            // rely on these parameters having a plain range of 0 to 1 and on portValue rising with
            // it.
            port << "\t\tlv2:minimum " << number (portValue (index, 0.0f)) << " ;\n"
                 << "\t\tlv2:maximum " << number (portValue (index, 1.0f));

            // The semicolon leads each addition, because the maximum above is written without one.
            // A position has no unit, so its maximum stays the last property.
            if (control.unit == Unit::decibels)
                port << " ;\n\t\tunits:unit units:db";
            else if (control.unit == Unit::hertz)
                port << " ;\n\t\tunits:unit units:hz ;\n\t\tlv2:portProperty pprops:logarithmic";
            else if (control.unit == Unit::percent)
                port << " ;\n\t\tunits:unit units:pc";

            port << "\n";
            break;
        }
    }

    return port;
}
} // namespace

// The manifest, the plug-in's ui:ui property and the window's own description all take the address
// from here, which keeps the three links equal.
juce::String uiUri (const BundleFacts& facts)
{
    return facts.pluginUri + ":UI";
}

// Presets are counted from 0 in the code and from 1 in the address, so index 0 gives ":preset1".
// The address depends on position: reordering the factory presets would make a stored address
// point to another preset.
juce::String presetUri (const BundleFacts& facts, int presetIndex)
{
    // The 3.0.0 bundle's preset addresses.
    return facts.pluginUri + ":preset" + juce::String (presetIndex + 1);
}

// A host reads the manifest first to discover what the bundle holds, and follows seeAlso for the
// rest. It therefore carries little more than types, the binary and the names of the other files,
// which must match the names main writes.
juce::String manifest (BaseProcessor& processor, const BundleFacts& facts)
{
    juce::String text (prefixes);
    text << "<" << facts.pluginUri << ">\n"
         << "\ta lv2:Plugin ;\n"
         << "\tlv2:binary <" << facts.binaryName << "> ;\n"
         << "\trdfs:seeAlso <plovex.ttl> .\n\n"
         << "<" << uiUri (facts) << ">\n"
         << "\ta ui:X11UI ;\n"
         << "\tlv2:binary <" << facts.binaryName << "> ;\n"
         << "\trdfs:seeAlso <ui.ttl> .\n";

    // Each preset is announced with its label, so a host can list the presets without loading
    // presets.ttl. The values are written by presets, which uses the same presetUri and index.
    for (int p = 0; p < processor.numPresets; ++p)
        text << "\n<" << presetUri (facts, p) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << facts.pluginUri << "> ;\n"
             << "\trdfs:label " << quoted (processor.presets[p].name) << " ;\n"
             << "\trdfs:seeAlso <presets.ttl> .\n";

    return text;
}

juce::String pluginDescription (BaseProcessor& processor, const BundleFacts& facts)
{
    // Gives a group's address, such as <URI#input> for "input". Ports, mainInput, mainOutput and
    // the group definitions at the end use it, so that they all name the same node.
    const auto group = [&facts] (const char* name) { return "<" + facts.pluginUri + "#" + name + ">"; };

    juce::String text (prefixes);
    // This statement stops inside an open bracket after lv2:port; the joined ports and the closing
    // bracket follow further down. Under LV2 a host that lacks one of the required features must
    // not instantiate the plug-in, so adding one there shuts hosts out.
    text << "<" << facts.pluginUri << ">\n"
         << "\ta lv2:Plugin , lv2:CompressorPlugin , doap:Project ;\n"
         << "\tdoap:name " << quoted (processor.getName()) << " ;\n"
         << "\trdfs:comment " << quoted (facts.description) << " ;\n"
         << "\tdoap:license <" << facts.licence << "> ;\n"
         << "\tdoap:maintainer [\n"
         << "\t\ta foaf:Person ;\n"
         << "\t\tfoaf:name " << quoted (facts.maker) << " ;\n"
         << "\t\tfoaf:homepage <" << facts.makerHomepage << ">\n"
         << "\t] ;\n"
         << "\tdoap:release [\n\t\tdoap:revision " << quoted (facts.release) << "\n\t] ;\n"
         << "\tlv2:minorVersion " << facts.minorVersion << " ;\n"
         << "\tlv2:microVersion " << facts.microVersion << " ;\n"
         << "\tlv2:requiredFeature urid:map , opts:options , bufsz:boundedBlockLength ;\n"
         << "\tlv2:optionalFeature lv2:hardRTCapable ;\n"
         << "\topts:requiredOption bufsz:maxBlockLength ;\n"
         << "\tlv2:extensionData state:interface ;\n"
         << "\tui:ui <" << uiUri (facts) << "> ;\n"
         << "\tpg:mainInput " << group ("input") << " ;\n"
         << "\tpg:mainOutput " << group ("output") << " ;\n"
         << "\tlv2:port [\n";

    // The position in this list has no meaning to a host, since each port states its own
    // lv2:index. LV2 does require the indices to run from 0 without gaps or repeats.
    juce::StringArray ports;
    // toRawUTF8 points into the temporary string that group returns. It lives until the end of the
    // full statement, and audioPort copies the characters into its text before then.
    ports.add (audioPort (inputLeft, "audio_in_1", "Input L", true, group ("input").toRawUTF8(), "left", false));
    ports.add (audioPort (inputRight, "audio_in_2", "Input R", true, group ("input").toRawUTF8(), "right", false));
    ports.add (audioPort (sidechainLeft, "audio_in_3", "Sidechain L", true, group ("sidechain").toRawUTF8(), "left", true));
    ports.add (audioPort (sidechainRight, "audio_in_4", "Sidechain R", true, group ("sidechain").toRawUTF8(), "right", true));
    ports.add (audioPort (outputLeft, "audio_out_1", "Output L", false, group ("output").toRawUTF8(), "left", false));
    ports.add (audioPort (outputRight, "audio_out_2", "Output R", false, group ("output").toRawUTF8(), "right", false));

    for (int i = 0; i < Plovex::Parameter::count; ++i)
        ports.add (controlPort (processor, i));

    // The host's bypass: the plug-in keeps its latency while bypassed.
    {
        // LV2 gives this designation its meaning: 1 is normal processing and 0 is bypass. The
        // default of 1.0 therefore starts the plug-in switched on.
        juce::String port ("\t\ta lv2:InputPort , lv2:ControlPort ;\n");
        port << "\t\tlv2:index " << (int) enabled << " ;\n"
             << "\t\tlv2:symbol \"enabled\" ;\n"
             << "\t\tlv2:name \"Enabled\" ;\n"
             << "\t\tlv2:designation lv2:enabled ;\n"
             << "\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
             << "\t\tlv2:portProperty lv2:toggled , lv2:integer , pprops:notOnGUI\n";
        ports.add (port);
    }

    // What the other formats' host meter shows: 0 with no gain reduction, 0.5 at half the gain.
    {
        // The plug-in writes this port, so it has a range but no default. Unlike the needle and
        // the latency it is not marked notOnGUI, which leaves a host free to show it as a meter.
        juce::String port ("\t\ta lv2:OutputPort , lv2:ControlPort ;\n");
        port << "\t\tlv2:index " << (int) gainReduction << " ;\n"
             << "\t\tlv2:symbol \"gain_reduction\" ;\n"
             << "\t\tlv2:name " << quoted (Plovex::Parameter::gainReductionId) << " ;\n"
             << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
             << "\t\tunits:unit units:coef\n";
        ports.add (port);
    }

    {
        // The symbol is repeated in uiDescription, where the window asks to be told of this port.
        // If the two differ, the window gets no needle values.
        juce::String port ("\t\ta lv2:OutputPort , lv2:ControlPort ;\n");
        port << "\t\tlv2:index " << (int) needle << " ;\n"
             << "\t\tlv2:symbol \"needle\" ;\n"
             << "\t\tlv2:name \"VU Needle\" ;\n"
             << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
             << "\t\tlv2:portProperty pprops:notOnGUI\n";
        ports.add (port);
    }

    {
        // A host reads this value, in frames, to delay its other tracks by the same amount. The
        // upper bound is the same constant, reportedLatency, that the port table declares.
        juce::String port ("\t\ta lv2:OutputPort , lv2:ControlPort ;\n");
        port << "\t\tlv2:index " << (int) latency << " ;\n"
             << "\t\tlv2:symbol \"latency\" ;\n"
             << "\t\tlv2:name \"Latency\" ;\n"
             << "\t\tlv2:designation lv2:latency ;\n"
             << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum " << number (reportedLatency) << " ;\n"
             << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI ;\n"
             << "\t\tunits:unit units:frame\n";
        ports.add (port);
    }

    // The settings slots the window compares, kept here so that the host saves
    // them (objects of the plug-in's own classes; no audio rides on these).
    for (const auto& [index, direction, symbol, name] : { std::tuple { slotsIn, "InputPort", "slots_in", "Slots in" },
                                                          std::tuple { slotsOut, "OutputPort", "slots_out", "Slots out" } })
    {
        // Both directions share this body and differ just in class, index, symbol and name. Being
        // connectionOptional, either port may be left without a buffer. The symbol slots_out is
        // also named in uiDescription and must stay the same there.
        juce::String port ("\t\ta lv2:");
        port << direction << " , atom:AtomPort ;\n"
             << "\t\tlv2:index " << (int) index << " ;\n"
             << "\t\tlv2:symbol \"" << symbol << "\" ;\n"
             << "\t\tlv2:name \"" << name << "\" ;\n"
             << "\t\tatom:bufferType atom:Sequence ;\n"
             << "\t\tatom:supports atom:Object ;\n"
             << "\t\tlv2:portProperty lv2:connectionOptional , pprops:notOnGUI\n";
        ports.add (port);
    }

    // The separator closes one port's bracket and opens the next. Two ports A and B thus give "[ A
    // ] , [ B ] .", with the first bracket coming from the text above.
    text << ports.joinIntoString ("\t] , [\n") << "\t] .\n\n";

    // Defines the three groups that the ports have so far just referred to. sideChainOf and source
    // both tie their group to the input, which tells a host what the sidechain controls and where
    // the output comes from.
    text << group ("input") << "\n\ta pg:StereoGroup , pg:InputGroup ;\n\tlv2:symbol \"input\" ;\n\trdfs:label \"Input\" .\n\n"
         << group ("sidechain") << "\n\ta pg:StereoGroup , pg:InputGroup ;\n\tlv2:symbol \"sidechain\" ;\n"
         << "\trdfs:label \"Sidechain\" ;\n\tpg:sideChainOf " << group ("input") << " .\n\n"
         << group ("output") << "\n\ta pg:StereoGroup , pg:OutputGroup ;\n\tlv2:symbol \"output\" ;\n"
         << "\trdfs:label \"Output\" ;\n\tpg:source " << group ("input") << " .\n";

    return text;
}

// Needs no processor, because the window's description holds no parameter data, just the features
// and the two ports it listens to.
juce::String uiDescription (const BundleFacts& facts)
{
    juce::String text (prefixes);
    // By default a host reports just control inputs to a window. The needle is an output and
    // slots_out carries atoms, so both have to be requested here, the first as a plain float and
    // the second as event transfer.
    text << "<" << uiUri (facts) << ">\n"
         << "\ta ui:X11UI ;\n"
         << "\tlv2:requiredFeature ui:parent , ui:idleInterface ;\n"
         << "\tlv2:optionalFeature ui:resize , ui:noUserResize , ui:touch , urid:map , opts:options ;\n"
         << "\tlv2:extensionData ui:idleInterface , ui:showInterface , opts:interface ;\n"
         << "\topts:supportedOption ui:scaleFactor , param:sampleRate ;\n"
         << "\tui:portNotification [\n"
         << "\t\tui:plugin <" << facts.pluginUri << "> ;\n"
         << "\t\tlv2:symbol \"needle\" ;\n"
         << "\t\tui:protocol ui:floatProtocol\n"
         << "\t] , [\n"
         << "\t\tui:plugin <" << facts.pluginUri << "> ;\n"
         << "\t\tlv2:symbol \"slots_out\" ;\n"
         << "\t\tui:protocol atom:eventTransfer ;\n"
         << "\t\tui:notifyType atom:Object\n"
         << "\t] .\n";
    return text;
}

// Writes the values behind the presets that the manifest announces. A value is tied to its port by
// symbol and not by index, so these symbols must be those that controlPort writes.
juce::String presets (BaseProcessor& processor, const BundleFacts& facts)
{
    juce::String text (prefixes);

    for (int p = 0; p < processor.numPresets; ++p)
    {
        const auto& preset = processor.presets[p];
        text << "<" << presetUri (facts, p) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << facts.pluginUri << "> ;\n"
             << "\trdfs:label " << quoted (preset.name) << " ;\n"
             << "\tlv2:port [\n";

        juce::StringArray values;

        // Both bounds matter: a short preset leaves its remaining ports unmentioned, and a longer
        // one must not read past the end of CONTROLS.
        for (int i = 0; i < preset.numValues && i < Plovex::Parameter::count; ++i)
            values.add (juce::String ("\t\tlv2:symbol ") + quoted (CONTROLS[i].symbol) + " ;\n\t\tpset:value "
                        + number (portValueOfNormalised (processor, i, preset.values[i])) + "\n");

        text << values.joinIntoString ("\t] , [\n") << "\t] .\n\n";
    }

    return text;
}

// Sends each value from plain to port and back through portValue and plainValue, and lists those
// that changed. The text form needs no test of its own, because number writes digits that read
// back as the same float.
juce::StringArray valuesThatDoNotComeBack (BaseProcessor& processor)
{
    juce::StringArray failures;

    for (int i = 0; i < Plovex::Parameter::count; ++i)
    {
        auto& parameter = parameterAt (processor, i);
        // getDefaultValue is normalised, so it is converted first; the comparison is made between
        // plain values.
        const float plain = parameter.convertFrom0to1 (parameter.getDefaultValue());
        const float back = plainValue (i, portValue (i, plain), choicesOf (parameter).size());

        // The comparison is exact on purpose: a tolerance would let a default or preset drift
        // slightly when it is loaded through the ports. Nine decimals make small differences
        // visible in the message.
        if (back != plain)
            failures.add ("default: " + parameter.getName (256) + " " + juce::String (plain, 9) + " comes back as "
                          + juce::String (back, 9));
    }

    for (int p = 0; p < processor.numPresets; ++p)
    {
        const auto& preset = processor.presets[p];

        // The same bounds as in presets, so that the values tested are those written to the
        // bundle.
        for (int i = 0; i < preset.numValues && i < Plovex::Parameter::count; ++i)
        {
            auto& parameter = parameterAt (processor, i);
            const float plain = parameter.convertFrom0to1 (preset.values[i]);
            const float back = plainValue (i, portValue (i, plain), choicesOf (parameter).size());

            if (back != plain)
                failures.add (preset.name + ": " + parameter.getName (256) + " " + juce::String (plain, 9) + " comes back as "
                              + juce::String (back, 9));
        }
    }

    return failures;
}
} // namespace QLM::Lv2Turtle
