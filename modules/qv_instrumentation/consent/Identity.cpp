/*
 * Finds or makes the installation's stable id and links it to an account with one web request. The
 * id comes from small text files and is kept in memory after its first use. A merge runs under one
 * lock from the consent check to the marker file: it compares the key's hash with the marker and
 * with the last attempt, sends the request, and writes the marker only after success. Cancelling
 * stays outside that lock.
 */
#include "Identity.h"

#include "Consent.h"
#include "../events/Event.h"

#include <qv_util/qv_util.h>
#include <qv_util/web/HttpRequest.h>
#include <qv_util/web/WebApiSettings.h>

namespace qv_instrumentation
{
namespace
{
    juce::File makerFolderIn (juce::File::SpecialLocationType location)
    {
        return juce::File::getSpecialLocation (location).getChildFile (juce::File::createLegalFileName ("Quorvane"));
    }

    struct MergeState
    {
        juce::CriticalSection mergeLock;     // serialises merges
        juce::String lastAttempted;
        qv_util::RequestCanceller canceller; // lets cancelMerge reach the running request
    };

    MergeState& mergeState()
    {
        static MergeState s;
        return s;
    }

    bool sendMergeRequest (const juce::String& accountKey)
    {
        // Reads the flag a second time, so consent withdrawn since the caller's check still stops
        // the request.
        if (! isEnabled())
            return false;

        const auto base = qv_util::getWebApiBaseUrl();
        if (base.isEmpty())
        {
            qv_util::logDebug ("Instrumentation: no web API is configured, the user merge is not sent");
            return false;
        }

        // The juce::var made below takes the first reference to this object and frees it when it
        // goes, so there is no delete here.
        auto* object = new juce::DynamicObject();
        object->setProperty ("pluginUserId", getDistinctId());
        object->setProperty ("accountKey", accountKey);
        const auto body = juce::JSON::toString (juce::var (object), true, 15);

        // Both members identify the user: neither value goes into the log.
        qv_util::logTrace ("Instrumentation: user merge payload: {\"pluginUserId\", \"accountKey\"}, "
                           + juce::String (body.getNumBytesAsUTF8()) + " bytes");

        qv_util::HttpRequest request;
        request.url = juce::URL (base + "/merge-user");
        request.command = "POST";
        request.body = body;
        request.extraHeaders = "Content-Type: application/json\n";
        request.connectionTimeoutMs = Identity::mergeTimeoutMs;
        request.maxResponseBytes = 64 * 1024;
        // All merges share this canceller; the mergeLock held by the caller keeps it to one
        // request at a time.
        request.canceller = &mergeState().canceller;

        mergeState().canceller.reset();
        const auto response = qv_util::performHttpRequest (request);

        if (! response.connected)
        {
            qv_util::logInfo ("Instrumentation: user merge request did not complete (cancelled or connection failed)");
            return false;
        }

        qv_util::logInfo ("Instrumentation: user merge response: HTTP " + juce::String (response.statusCode) + ", "
                          + juce::String (response.body.getNumBytesAsUTF8()) + " bytes");
        // Only the status decides; the response body is merely measured for the log.
        return response.statusCode == 200;
    }
} // namespace

juce::File getUserIdentityFile (const juce::String& baseName)
{
    return makerFolderIn (juce::File::userApplicationDataDirectory).getChildFile (baseName + ".settings");
}

juce::File getCommonIdentityFile (const juce::String& baseName)
{
    return makerFolderIn (juce::File::commonApplicationDataDirectory).getChildFile (baseName + ".settings");
}

juce::String readIdFile (const juce::File& file)
{
    // A named pipe in its place would hold the start in open() for ever.
    if (! qv_util::checkRegularFile (file).isRegular())
        return {};

    // Only the first line matters; a huge file is not read whole.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    // The cut comes before the trim, so leading blanks count towards the 256 characters.
    return in.readNextLine().substring (0, 256).trim();
}

bool writeIdFile (const juce::File& file, const juce::String& text)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    return qv_util::replaceFileWithTemporary (file, [&text] (juce::OutputStream& stream) {
               return stream.writeText (text, false, false, nullptr);
           })
        == qv_util::FileReplaceResult::replaced;
}

juce::String loadOrCreateInstallId (const juce::File& ownFile, const juce::Array<juce::File>& candidates)
{
    const auto persist = [&ownFile] (const juce::String& id)
    {
        if (! writeIdFile (ownFile, id))
            qv_util::logWarning ("Instrumentation: could not persist the install id to " + ownFile.getFullPathName()
                                 + ", distinct_id will not be stable");
    };

    if (auto id = readIdFile (ownFile); id.isNotEmpty())
        return id;

    // The order of the candidates is their priority: the first one with text wins.
    for (const auto& candidate : candidates)
    {
        if (auto id = readIdFile (candidate); id.isNotEmpty())
        {
            qv_util::logInfo ("Instrumentation: adopted the existing install id from " + candidate.getFullPathName());
            // Storing the adopted id in the own file makes later starts independent of the shared
            // file. A failed write only warns, and the id still serves this run.
            persist (id);
            return id;
        }
    }

    auto id = makeUuid (true);
    persist (id);
    return id;
}

juce::String getDistinctId()
{
    // Concurrent first callers wait for a single initialisation, so two threads cannot each make a
    // different id.
    static const juce::String id = loadOrCreateInstallId (getUserIdentityFile ("mpuuid"),
                                                          { getCommonIdentityFile ("common"), getCommonIdentityFile ("mpuuid") });
    return id;
}

juce::String hashAccountKey (const juce::String& accountKey)
{
    juce::uint64 h = 0;
    const auto trimmed = accountKey.trim();   // the loop walks its characters, so it must outlive the loop
    // For " ab " the trimmed text gives 97, then 97 * 101 + 98 = 9895, which is written as "26a7".
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p)
        h = h * 101u + (juce::uint64) (juce::uint32) *p;   // wraps modulo 2^64

    juce::String hex;
    // The lowest digit comes out first, so each one is put in front: 7, a, 6, 2 for 9895. The body
    // runs at least once, so a hash of zero gives "0" and not an empty text.
    do
    {
        hex = juce::String::charToString ("0123456789abcdef"[h & 15u]) + hex;
        h >>= 4;
    } while (h != 0);

    return hex;
}

bool Identity::mergeMixpanelUser (const juce::String& accountKey)
{
    auto& s = mergeState();
    const juce::ScopedLock sl (s.mergeLock);

    if (! isEnabled() || accountKey.isEmpty())
        return false;

    const auto h = hashAccountKey (accountKey);
    const auto markerFile = getUserIdentityFile ("mpmerged");

    // The marker holds one hash, so it answers for the account merged last.
    if (readIdFile (markerFile) == h)
        return true;

    // The same account was the last one tried and has no marker: it is not sent again until
    // another account has been tried, the state is reset or the process restarts.
    if (h == s.lastAttempted)
        return false;

    // Noted before the request, so a failed or cancelled one counts as an attempt too.
    s.lastAttempted = h;

    if (! sendMergeRequest (accountKey))
        return false;

    if (! writeIdFile (markerFile, h))
        qv_util::logWarning ("Instrumentation: could not record the user merge in " + markerFile.getFullPathName()
                             + ", it will be attempted again next launch");
    return true;
}

void Identity::cancelMerge()
{
    // Takes no mergeLock: the merge holds it during the whole request, so waiting for it would
    // mean waiting for the very request to be aborted.
    mergeState().canceller.cancel();
}

void Identity::resetForTesting()
{
    const juce::ScopedLock sl (mergeState().mergeLock);
    mergeState().lastAttempted = {};
}
} // namespace qv_instrumentation
