/*
 * Times the dialog's refresh against a list held in memory, with no runner behind it. Rows owns
 * the files and supplies callbacks that read them, so each timed round edits the rows directly and
 * then refreshes.
 */
#include "../support/TemporaryHomeMain.h"

#include <Brisquel/ui/dialogs/batch/BatchDialog.h>

#include <benchmark/benchmark.h>

// The batch dialog refreshes on every progress step of the runner. What one refresh costs
// with 300 files in the list: a step that moves one row's progress, and one after which
// every row shows something new.

namespace
{
struct Rows
{
    std::vector<batch::BatchFile> files;

    Rows()
    {
        for (int i = 0; i < 300; ++i)
        {
            batch::BatchFile f;
            f.input = juce::File ("/recordings/session " + juce::String (i) + ".wav");
            f.duration = 120.0 + i;
            files.push_back (f);
        }
        files[0].state = batch::BatchFile::analysing;
    }

    bq2::dialogs::BatchModel model()
    {
        bq2::dialogs::BatchModel m;
        // Hands out a copy of the list on each call; the captured pointer means Rows must outlive
        // the dialog and not move.
        m.getFiles = [this] { return files; };
        m.isRunning = [] { return true; };
        m.canRemove = [] (int) { return false; };
        return m;
    }
};

void refreshProgressStep (benchmark::State& state)
{
    Rows rows;
    bq2::dialogs::BatchDialog dialog (rows.model());
    dialog.getPanel().setBounds (0, 0, 1280, 780);
    int step = 0;
    for (auto _ : state)
    {
        // Wraps below 1: step 999 gives 0.999, step 1000 gives 0.0.
        rows.files[0].progress = (++step % 1000) / 1000.0;
        dialog.refresh();
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (refreshProgressStep)->Unit (benchmark::kMicrosecond);

void refreshEveryRowChanged (benchmark::State& state)
{
    Rows rows;
    bq2::dialogs::BatchDialog dialog (rows.model());
    dialog.getPanel().setBounds (0, 0, 1280, 780);
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        // Odd steps set done, even steps pending, so each round differs from the one before.
        for (auto& f : rows.files)
            f.state = step % 2 == 0 ? batch::BatchFile::pending : batch::BatchFile::done;
        dialog.refresh();
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (refreshEveryRowChanged)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    const auto result = qv_bench::runInTemporaryHome (argc, argv);
    // folderOfReadableFiles builds this folder once and reuses it across rounds, so it is deleted
    // only after the run.
    juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bq_batch_add_bench").deleteRecursively();
    return result;
}
