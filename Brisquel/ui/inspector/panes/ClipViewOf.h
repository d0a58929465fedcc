#pragma once

#include "PaneModel.h"

#include <Brisquel/ui/editor/model/ViewModel.h>

namespace bq_ui::inspector
{
/** What the inspector's panes show of one recording's view model: its lanes with their
    spots, the fixes it offers and how its sibilants are detected. */
ClipView clipViewOf (const ViewModel& model);
} // namespace bq_ui::inspector
