/*
 * Pins down the event format and the data that goes into it: the exact JSON line, what survives
 * reading one back, ids, super properties, device properties and path redaction. Events go out
 * through toJsonLine() and come back through fromJsonLine(), which returns an empty optional for a
 * line it rejects. Registered super properties outlive a single call, so the test that adds some
 * also removes them.
 */
#include <qv_instrumentation/qv_instrumentation.h>

#include <gtest/gtest.h>

using namespace qv_instrumentation;

TEST (Events, propertiesAreWrittenInKeyOrderWhateverTheInsertionOrder)
{
    Event e;
    e.name = "session_start";
    e.time = 1700000000123;
    e.insertId = "0123456789abcdef0123456789abcdef";
    e.properties["mode"] = juce::String ("Standalone");
    e.properties["b"] = true;
    e.properties["a"] = 1.5;
    e.properties["Z"] = 2.0;

    // Capitals sort before lower case, so Z leads although it went in last. Doubles keep their
    // decimal part (2.0), and the outer keys have a fixed order of their own that is not
    // alphabetical.
    EXPECT_EQ (e.toJsonLine(),
               R"({"event": "session_start", "time": 1700000000123, "insert_id": "0123456789abcdef0123456789abcdef", )"
               R"("properties": {"Z": 2.0, "a": 1.5, "b": true, "mode": "Standalone"}})");
}

TEST (Events, aSpoolLineRoundTrips)
{
    // The string holds a quote and a newline, which must both be escaped: a raw newline would
    // break the one-line form.
    auto e = Event::create ("x", { { "n", 3.25 }, { "flag", false }, { "s", juce::String ("t\"ext\n") } });
    const auto back = Event::fromJsonLine (e.toJsonLine());

    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->name, e.name);
    EXPECT_EQ (back->time, e.time);
    EXPECT_EQ (back->insertId, e.insertId);
    // This compares variants, so a changed kind (false read back as 0.0, say) fails just like a
    // changed value.
    EXPECT_EQ (back->properties, e.properties);
}

TEST (Events, spoolLinesAreReadForgivingly)
{
    // In rows with valid set to false, properties and time only fill the struct and are not
    // compared.
    struct Case { const char* name; const char* line; bool valid; Properties properties; juce::int64 time; };
    // A line is rejected when it is not a JSON object, has no usable event name, or carries a time
    // that is not a number within 64 bits. A missing time becomes 0. Unusable properties are
    // dropped while the event survives: of arr, obj, n and k only the string k is left.
    const Case cases[] = {
        { "empty object", "{}", false, {}, 0 },
        { "empty event name", R"({"event":"","time":5})", false, {}, 0 },
        { "not json", "garbage {", false, {}, 0 },
        { "json array", R"([{"event":"a"}])", false, {}, 0 },
        { "no time, no properties", R"({"event":"a"})", true, {}, 0 },
        { "properties not an object", R"({"event":"a","time":7,"properties":[1]})", true, {}, 7 },
        { "array and object members left out", R"({"event":"a","properties":{"arr":[1],"obj":{},"n":null,"k":"v"}})", true,
          { { "k", juce::String ("v") } }, 0 },
        { "numbers become doubles, bools stay",
          R"({"event":"a","time":1700000000123,"properties":{"i":3,"big":12345678901,"d":0.5,"t":true}})", true,
          { { "big", 12345678901.0 }, { "d", 0.5 }, { "i", 3.0 }, { "t", true } }, 1700000000123 },
        { "a time far past 64 bits", R"({"event":"session_start","time":17984107e5886})", false, {}, 0 },
        { "a time of more digits than 64 bits hold", R"({"event":"a","time":123456789012345678901234567890})", false, {}, 0 },
        { "a time that is no number", R"({"event":"a","time":"soon"})", false, {}, 0 },
        { "nested deeper than any line the program writes", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
          false, {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto e = Event::fromJsonLine (c.line);
        ASSERT_EQ (e.has_value(), c.valid);
        if (e)
        {
            EXPECT_EQ (e->properties, c.properties);
            EXPECT_EQ (e->time, c.time);
        }
    }
}

TEST (Events, idsAreFreshVersion4Uuids)
{
    const auto a = makeUuid (false), b = makeUuid (false), dashed = makeUuid (true);

    EXPECT_NE (a, b);
    EXPECT_EQ (a.length(), 32);
    EXPECT_TRUE (a.containsOnly ("0123456789abcdef"));
    // The version digit follows the first 8 + 4 hex digits, hence index 12. In the dashed form two
    // dashes come before it, which moves it to 14.
    EXPECT_EQ (a[12], '4');

    EXPECT_EQ (dashed.length(), 36);
    // Four dashes make five groups, and 32 digits + 4 dashes give the 36 characters.
    EXPECT_EQ (juce::StringArray::fromTokens (dashed, "-", {}).size(), 5);
    EXPECT_TRUE (dashed.containsOnly ("0123456789abcdef-"));
}

TEST (Events, superPropertiesCarryTheProductAndTheRegisteredExtras)
{
    auto p = buildSuperProperties();
    // std::get throws when the variant holds another kind, so these lines check the type along
    // with the value.
    EXPECT_EQ (std::get<juce::String> (p["env"]), "Release");
    EXPECT_EQ (std::get<juce::String> (p["plugin_name"]), "Brisquel");
    EXPECT_EQ (std::get<juce::String> (p["plugin_version"]), "2.0.15");
    EXPECT_EQ (std::get<double> (p["juce_version"]), (double) JUCE_VERSION);
    EXPECT_TRUE (p.count ("host") == 1);

    // A registered property wins over the built-in one of the same name.
    registerSuperProperty ("env", juce::String ("Debug"));
    setStringSuperProperty ("license", "trial");
    // The map is a snapshot, so it has to be built again to show what was registered since.
    p = buildSuperProperties();
    EXPECT_EQ (std::get<juce::String> (p["env"]), "Debug");
    EXPECT_EQ (std::get<juce::String> (p["license"]), "trial");

    // Setting an empty value removes the property instead of storing it: the registered set is
    // empty once env is gone too.
    setStringSuperProperty ("license", {});
    unregisterSuperProperty ("env");
    EXPECT_TRUE (getRegisteredSuperProperties().empty());
    EXPECT_EQ (std::get<juce::String> (buildSuperProperties()["env"]), "Release");
}

TEST (Events, deviceProfileHasEveryKeyWithItsKind)
{
    const auto p = buildDeviceProperties();
    // The values differ from machine to machine, so the test checks presence and kind, and lower
    // bounds for the numbers.
    for (const auto* key : { "$name", "device_manufacturer", "language", "cpu_model", "cpu_vendor", "operating_system" })
    {
        SCOPED_TRACE (key);
        // This check is fatal because at() throws for a missing key.
        ASSERT_EQ (p.count (key), 1u);
        EXPECT_TRUE (std::holds_alternative<juce::String> (p.at (key)));
    }

    EXPECT_GE (std::get<double> (p.at ("cpu_cores")), 1.0);
    EXPECT_GT (std::get<double> (p.at ("memory_size")), 0.0);
    EXPECT_FALSE (std::get<juce::String> (p.at ("language")).isEmpty());
}

TEST (Redaction, filePathsLeaveTheMachineAsPlaceholders)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

    struct Case { const char* name; juce::String text; juce::String expected; };
    const Case cases[] = {
        { "plain path", "Could not open /home/ann/Music/take1.wav now", "Could not open <path> now" },
        { "quoted with blanks", "Cannot read \"/home/ann/My Songs/a b.wav\" (denied)", "Cannot read \"<path>\" (denied)" },
        { "single quotes", "file '/tmp/x y.flac' missing", "file '<path>' missing" },
        { "after equals", "Loader::load - file=/data/in.wav ok=false", "Loader::load - file=<path> ok=false" },
        { "home form", "see ~/Documents/session.bqp", "see <path>" },
        { "home folder glued", "path:" + home + "/secret.wav", "path:<path>" },
        { "file address", "open file:///home/ann/a.wav failed", "open <path> failed" },
        { "drive letter", "C:\\Users\\ann\\a.wav missing", "<path> missing" },
        { "no path", "Failed after 3/4 of the chunks: rate=48000", "Failed after 3/4 of the chunks: rate=48000" },
        { "lone slash", "a / b", "a / b" },
        { "web address kept", "GET https://example.invalid/x failed", "GET https://example.invalid/x failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (redactFilePaths (c.text), c.expected);
    }
}
