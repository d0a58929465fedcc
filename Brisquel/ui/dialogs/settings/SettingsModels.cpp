/*
 * Fills the callbacks of the settings models with the program's real sources: the application
 * settings, the analysis cache and the editor's view settings. The pages know only these
 * callbacks. Values are read again at each call and not kept in the model, and copies of a cache
 * model share one background worker.
 */
#include "SettingsModel.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/misc/BackgroundWork.h>

namespace bq2::dialogs
{
void bindLastPageToUserSettings (SettingsModel& model)
{
    model.getLastPage = [] { return ApplicationSettings::getInstance()->getValue (SettingsKeys::settingsPage, {}); };
    model.setLastPage = [] (const juce::String& id)
    { ApplicationSettings::getInstance()->setValue (SettingsKeys::settingsPage, id); };
}

long long folderSize (const juce::File& folder)
{
    long long total = 0;
    // The start folder is tested like the entries below it, so a link or a plain file gives 0.
    if (! folder.isDirectory() || folder.isSymbolicLink())
        return total;
    // The search lists one level only and the function calls itself for subfolders, so a skipped
    // folder drops out with all its contents. With a file of 100 bytes, a ".b" of 50 and a
    // subfolder holding 30, the total is 130.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                    juce::File::FollowSymlinks::no))
    {
        if (entry.getFileName().startsWithChar ('.') || entry.isSymbolicLink())
            continue;
        total += entry.isDirectory() ? folderSize (entry) : entry.getSize();
    }
    return total;
}

CacheSettingsModel makeCacheSettingsModel()
{
    CacheSettingsModel m;
    // The folder is walked anew on the calling thread each time; a large cache makes this call
    // slow.
    m.getCacheSizeBytes = [] { return folderSize (qv_util::folders::getAnalysableCacheFolder()); };
    // A large cache takes a while to delete, so it goes away from the message thread, on a
    // thread that the model's last copy waits for.
    auto clearing = std::make_shared<qv_util::BackgroundWork>();
    m.clearCache = [clearing] (std::function<void()> whenDone)
    {
        clearing->start (
            [] (const std::atomic<bool>&)
            {
                // Caches of open or working analyses are kept by the tidying itself.
                Analysable::tidyCacheUsingSettings (true);
                return true;
            },
            [whenDone = std::move (whenDone)] (bool)
            {
                // The task's result is not looked at: `whenDone` runs whatever it was.
                if (whenDone)
                    whenDone();
            });
    };
    m.getAiResultsDays = []
    { return getNonNegativeInt (SettingsKeys::analysisCacheRetentionDays, SettingsDefaults::analysisCacheRetentionDays); };
    m.setAiResultsDays = [] (int days) { setInt (SettingsKeys::analysisCacheRetentionDays, days); };
    m.getProcessedAudioDays = []
    { return getNonNegativeInt (SettingsKeys::cacheRetentionDays, SettingsDefaults::cacheRetentionDays); };
    m.setProcessedAudioDays = [] (int days) { setInt (SettingsKeys::cacheRetentionDays, days); };
    return m;
}

HelpState helpStateFromViewSettings (const bq_ui::ViewSettings& settings)
{
    HelpState s;
    s.helpBarShown = settings.helpBarVisible;
    // Three seen tips and a hidden bar give 4, the same three with the bar shown give 3.
    s.hiddenCount = (int) settings.tipsSeen.size() + (settings.helpBarVisible ? 0 : 1);
    s.reduceMotion = settings.reduceMotion;
    return s;
}

HelpSettingsModel makeHelpSettingsModel (std::function<bq_ui::ViewSettings()> get,
                                         std::function<void (const bq_ui::ViewSettings&)> set)
{
    // The check sits where the model is built because calling an empty std::function throws, which
    // would otherwise show only when the page first reads its state.
    jassert (get != nullptr && set != nullptr);
    HelpSettingsModel m;
    m.getState = [get] { return helpStateFromViewSettings (get()); };
    // Each setter fetches the settings afresh, changes its own field and writes the whole back, so
    // changes made elsewhere in the meantime are kept.
    m.setHelpBarShown = [get, set] (bool shown)
    {
        auto v = get();
        v.helpBarVisible = shown;
        set (v);
    };
    m.showAllTips = [get, set]
    {
        auto v = get();
        v.tipsSeen.clear();
        // Showing the bar along with clearing the tips brings the hidden count to 0.
        v.helpBarVisible = true;
        set (v);
    };
    m.setReduceMotion = [get, set] (bool reduce)
    {
        auto v = get();
        v.reduceMotion = reduce;
        set (v);
    };
    return m;
}
} // namespace bq2::dialogs
