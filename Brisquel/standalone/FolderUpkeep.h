#pragma once

#include <juce_core/juce_core.h>

/** Makes sure the folders the product writes into exist: the presets folder, the product
    temporary folder, the application-data folder, the inference hand-off folder and the
    projects folder, in that order. A path that exists as a file counts as existing; each
    folder that cannot be made is logged and the others are still tried. */
void createRequiredDirectories();

/** Removes files older than 5 minutes from the product temporary folder and older than a
    day from the inference hand-off folder, then lets the analysable cache apply its
    retention rules. Deletion failures are silent. */
void tidyTemporaryFolders();

/** Removes files older than a day from the inference hand-off folder. A file there lives from
    its message's send to its receipt, so one that old belongs to no running program or worker:
    safe to run from anywhere, unlike the temporary folder's rule. The files of answers that
    ended workers never sent go whatever their age (see answer_files). */
void tidyHandOffFolder();

/** Deletes the files directly inside `folder` (not its subfolders, hidden files included)
    last modified longer than `age` ago. Only a folder inside the application-data folder
    reached without a symbolic link is tidied (any other is logged and left alone), and only
    its regular files: a link there is neither followed nor deleted. */
void deleteFilesOlderThan (const juce::File& folder, juce::RelativeTime age);
