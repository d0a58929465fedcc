#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class CliConsole;

/** Reconciles the pops switch with the low-end settings of a preset tree:
    (tree, keys set explicitly, reference tree) -> whether the tree changed.
    The preset layer provides it; without one the tree is left as written. */
using PresetEnableCoupling = std::function<bool (juce::ValueTree&, const juce::StringArray&, const juce::ValueTree&)>;

/** The create-preset subcommand: a preset file (".QV") of every parameter at its default,
    with the given overrides, written as the product's preset format (the tree's XML text
    and one zero byte).

    `defaults` is the parameter tree a new analysis starts from. It carries, beside the
    values, the marks that say its scales are current; a preset without them is taken for an
    older one when it is loaded, and its breath and sibilance settings are converted. An
    invalid tree: every parameter at its default and nothing more. */
class CliPresetFile
{
public:
    /** The preset tree, or an invalid tree with `error` set to the "Error: ..." line. */
    [[nodiscard]] static juce::ValueTree parseParameterOverrides (const juce::StringArray& texts, juce::String& error,
                                                                  const PresetEnableCoupling& coupling,
                                                                  const juce::ValueTree& defaults = {});

    /** The path with the extension ".QV" (kept when it has it in any case). */
    [[nodiscard]] static juce::File targetFileFor (const juce::File& path);

    /** The "Error: ..." line when no preset may be written at `target`: something in its
        place that is no regular file (a named pipe, a device, a link to nothing; the rename
        would replace it), or a device, named pipe or socket under its name without the
        extension (a preset made for "/dev/full" would land beside the device). Empty
        otherwise; a folder in its place, or a folder that takes no new file, fails the write. */
    [[nodiscard]] static juce::String findTargetFault (const juce::File& target);

    /** Writes the preset and prints "Created preset: " + path; on failure prints the error.
        An existing preset is replaced through a temporary file, so a failed write keeps it. */
    [[nodiscard]] static bool createPresetFile (const juce::File& path, const juce::StringArray& texts,
                                                CliConsole& console, const PresetEnableCoupling& coupling,
                                                const juce::ValueTree& defaults = {});
};
