#include <Brisquel/ui/timeline/view/BandStroke.h>

#include <gtest/gtest.h>

using namespace bq_ui::timeline;
