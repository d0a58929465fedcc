// Writes the stand-in models into a models folder, or wraps one model file in the
// enciphered container with the build's key.
#include "ModelMaker.h"

#include <CLI/CLI.hpp>
#include <juce_core/juce_core.h>
#include <qv_ml/qv_ml.h>

#include <iostream>

int main (int argc, char** argv)
{
    CLI::App app ("Writes the stand-in models of the inference worker", "qv_model_maker");
    std::string outFolder;
    std::vector<std::string> encipher;
    app.add_option ("--out", outFolder, "Models folder to write every model into");
    app.add_option ("--encipher", encipher, "Source and destination: wrap a model in the enciphered container")
        ->expected (2);
    // On --help or a parse error this macro returns from main with the library's exit code, so the
    // steps below see only options that parsed.
    CLI11_PARSE (app, argc, argv);

    if (outFolder.empty() && encipher.empty())
    {
        std::cerr << app.help();
        return 1;
    }

    // When both options are given, the models are written first, so the encipher source may be one
    // of the files just written.
    if (! outFolder.empty() && ! qv_model_maker::writeAllModels (outFolder))
    {
        std::cerr << "Error: could not write the models into " << outFolder << "\n";
        return 2;
    }

    if (! encipher.empty())
    {
        // juce::File wants absolute paths: getChildFile resolves a relative argument against the
        // working directory and keeps an absolute one.
        const auto cwd = juce::File::getCurrentWorkingDirectory();

        if (! qv_ml::ModelEncryption::encryptFile (cwd.getChildFile (encipher[0]), cwd.getChildFile (encipher[1])))
        {
            std::cerr << "Error: could not encipher " << encipher[0] << "\n";
            return 3;
        }
    }

    return 0;
}
