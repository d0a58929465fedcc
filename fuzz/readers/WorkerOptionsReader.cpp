#include "FuzzReaders.h"

#include <WorkerProgram.h>

#include <sstream>
#include <string>

namespace qv_fuzz
{
// The worker's command line: the bytes split at zero bytes are the arguments after its name,
// parsed and the pipe name checked as the worker does before it opens anything.
void readWorkerOptions (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments { "qv_inference_util" };
    arguments.emplace_back();
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back ((char) data[i]);
    }

    std::vector<const char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (argument.c_str());

    std::ostringstream out, err;
    const auto options = parseWorkerOptions ((int) argv.size(), argv.data(), out, err);
    if (! options.exitCode.has_value())
        juce::ignoreUnused (checkPipeName (options.pipe));
}
} // namespace qv_fuzz
