#pragma once

#include "EditorDialogs.h"

namespace bq2::editor
{
/** The editor's dialogs made of the product's own: the consent question among the start-up
    popups, and the settings dialog. */
std::unique_ptr<EditorDialogs> makeProductDialogs (AudioProcessorEditor& editor);
} // namespace bq2::editor
