/*
 * Builds small ONNX models from plain arithmetic, without trained weights, and writes them to
 * disk. Each make function fills its own Builder: it declares the inputs and outputs, links nodes
 * by tensor name and returns the serialised bytes. makeAllModels pairs most of these with relative
 * paths, and writeAllModels passes each pair to writeFile. The failing, wrong-shape and gain
 * models are left out of that list and have to be asked for by name. Nodes must be added after the
 * nodes whose results they read, because ONNX expects a graph in that order.
 */
#include "ModelMaker.h"

#include <onnx/onnx_pb.h>

#include <cmath>
#include <fstream>
#include <variant>

namespace qv_model_maker
{
namespace
{
    using Dim = std::variant<int64_t, std::string>;
    constexpr double twoPi = 6.283185307179586;

    /** A graph under construction, opset 13, one initialiser or node per call. */
    class Builder
    {
    public:
        explicit Builder (const std::string& name)
        {
            model.set_ir_version (7);
            model.set_producer_name ("qv_model_maker");
            auto* opset = model.add_opset_import();
            opset->set_domain ("");
            // The operator forms used below depend on this version: in opset 13 Unsqueeze takes
            // its axes as an input, while ReduceMean and ReduceMax still take them as an
            // attribute. Raising it means revisiting those calls.
            opset->set_version (13);
            graph = model.mutable_graph();
            graph->set_name (name);
        }

        void input (const std::string& name, const std::vector<Dim>& dims) { describe (graph->add_input(), name, dims); }
        void output (const std::string& name, const std::vector<Dim>& dims) { describe (graph->add_output(), name, dims); }

        // Adds a constant tensor and returns its name. The product of `dims` must equal the number
        // of values, in row-major order; nothing here checks it.
        std::string floats (const std::vector<float>& values, const std::vector<int64_t>& dims)
        {
            auto* t = graph->add_initializer();
            const auto name = fresh ("const");
            t->set_name (name);
            t->set_data_type (onnx::TensorProto::FLOAT);
            for (auto d : dims)
                t->add_dims (d);
            // Copies the floats in the machine's byte order. ONNX defines raw data as
            // little-endian, so this relies on a little-endian machine.
            t->set_raw_data (std::string (reinterpret_cast<const char*> (values.data()), values.size() * sizeof (float)));
            return name;
        }

        // Empty dimensions make a tensor of rank 0, which broadcasts against any shape without
        // changing it.
        std::string scalar (float value) { return floats ({ value }, {}); }

        // A one-dimensional int64 tensor, the form in which Reshape, Slice, Pad and Unsqueeze take
        // their shapes, bounds and axes.
        std::string ints (const std::vector<int64_t>& values)
        {
            auto* t = graph->add_initializer();
            const auto name = fresh ("ints");
            t->set_name (name);
            t->set_data_type (onnx::TensorProto::INT64);
            t->add_dims ((int64_t) values.size());
            for (auto v : values)
                t->add_int64_data (v);
            return name;
        }

        /** Adds a node; `out` empty gives a fresh name. Returns the first output's name. */
        onnx::NodeProto* node (const std::string& op, const std::vector<std::string>& inputs, const std::string& out = {})
        {
            // The node itself is handed back so that callers can attach attributes; its result's
            // name is then read with output (0).
            auto* n = graph->add_node();
            n->set_op_type (op);
            n->set_name (fresh (op));
            for (auto& i : inputs)
                n->add_input (i);
            // Giving the name of a declared graph output here is what connects the node to that
            // output.
            n->add_output (out.empty() ? fresh (op + "_out") : out);
            return n;
        }

        // For nodes without attributes: it returns the result's name, so calls can be nested as
        // inputs of one another.
        std::string op (const std::string& type, const std::vector<std::string>& inputs, const std::string& out = {})
        {
            return node (type, inputs, out)->output (0);
        }

        static void attr (onnx::NodeProto* n, const std::string& name, int64_t value)
        {
            auto* a = n->add_attribute();
            a->set_name (name);
            // The type tells readers which value field of the attribute holds the data, so it must
            // match the setter used.
            a->set_type (onnx::AttributeProto::INT);
            a->set_i (value);
        }

        static void attr (onnx::NodeProto* n, const std::string& name, const std::vector<int64_t>& values)
        {
            auto* a = n->add_attribute();
            a->set_name (name);
            a->set_type (onnx::AttributeProto::INTS);
            for (auto v : values)
                a->add_ints (v);
        }

        std::string serialise() const { return model.SerializeAsString(); }

    private:
        // One counter serves constants, nodes and results, so generated names can't clash within a
        // graph. In makeGainModel the constant is "const_0" and the node "Mul_1".
        std::string fresh (const std::string& stem) { return stem + "_" + std::to_string (counter++); }

        // Declares a float tensor. A number fixes a dimension, while a string leaves it open and
        // names it; the same name on an input and an output says that both have the same length.
        static void describe (onnx::ValueInfoProto* info, const std::string& name, const std::vector<Dim>& dims)
        {
            info->set_name (name);
            auto* tensor = info->mutable_type()->mutable_tensor_type();
            tensor->set_elem_type (onnx::TensorProto::FLOAT);
            auto* shape = tensor->mutable_shape();

            for (auto& d : dims)
            {
                auto* dim = shape->add_dim();
                if (std::holds_alternative<int64_t> (d))
                    dim->set_dim_value (std::get<int64_t> (d));
                else
                    dim->set_dim_param (std::get<std::string> (d));
            }
        }

        onnx::ModelProto model;
        // Points into `model`, so a copied Builder would go on adding to the first one's graph.
        onnx::GraphProto* graph = nullptr;
        int counter = 0;
    };

    /** 10 * log10 (x + 1e-10), elementwise. */
    std::string decibels (Builder& b, const std::string& power)
    {
        // ONNX has no base-10 logarithm, so the natural one is scaled by 10 / ln 10, about 4.343.
        // The small addend keeps Log away from zero: silence gives -100 dB.
        const auto ln = b.op ("Log", { b.op ("Add", { power, b.scalar (1.0e-10f) }) });
        return b.op ("Mul", { ln, b.scalar ((float) (10.0 / std::log (10.0))) });
    }

    /** scale * value + offset. */
    std::string affine (Builder& b, const std::string& value, float scale, float offset)
    {
        return b.op ("Add", { b.op ("Mul", { value, b.scalar (scale) }), b.scalar (offset) });
    }

    // A model with a single Identity node, with the same shape declared on both sides.
    std::string passThrough (const std::string& graphName, const std::string& in, const std::string& out,
                             const std::vector<Dim>& dims)
    {
        Builder b (graphName);
        b.input (in, dims);
        b.output (out, dims);
        b.op ("Identity", { in }, out);
        return b.serialise();
    }
} // namespace

double pitchBinHz (int bin)
{
    return 16.351599 * std::pow (2.0, bin / 60.0);
}

std::string makeSeparationModel (int segmentSamples)
{
    // Rounds the segment up to whole steps of 1024 and adds four. 2500 samples become 3072, with
    // 3072 more 6144, so 6 + 1 = 7 frames.
    const int64_t frames = ((segmentSamples + 1023) / 1024 * 1024 + 3072) / 1024 + 1;
    Builder b ("separation");
    b.input ("x_in", { 2, (int64_t) segmentSamples });
    b.input ("xt_in", { 2, 2049, frames, 2 });
    b.output ("x_out", { 2, (int64_t) segmentSamples });
    b.output ("xt_out", { 2, 2049, frames, 2 });
    // Half through the waveform path, half through the spectral path: the back-end adds the
    // two, so the voice it returns is the segment itself.
    b.op ("Mul", { "x_in", b.scalar (0.5f) }, "x_out");
    b.op ("Mul", { "xt_in", b.scalar (0.5f) }, "xt_out");
    return b.serialise();
}

std::string makeLowsModel()
{
    return passThrough ("lows", "x", "y", { 1, (int64_t) lowsWindowSamples });
}

// Pad's list holds the three starts and then the three ends of the axes, so only the end of the
// channel axis grows.
std::string makeEncoderModel()
{
    // Audio [1, C*512] -> latent [1, 1024, C]: each 512-sample frame becomes the first 512
    // latent channels of its column; the other 512 channels are zero.
    Builder b ("encoder");
    b.input ("x", { 1, std::string ("samples") });
    b.output ("z", { 1, (int64_t) latentChannels, std::string ("frames") });
    // The -1 lets the runtime work out the number of frames, so the input length must be a whole
    // multiple of the frame. 1024 samples give [1, 2, 512].
    const auto framed = b.op ("Reshape", { "x", b.ints ({ 1, -1, codecFrameSamples }) });
    auto* transpose = b.node ("Transpose", { framed });
    // Swaps frames and samples, so that each frame becomes a column: [1, 2, 512] turns into [1,
    // 512, 2].
    Builder::attr (transpose, "perm", std::vector<int64_t> { 0, 2, 1 });
    // Pad's default mode is constant with zeros.
    b.op ("Pad", { transpose->output (0), b.ints ({ 0, 0, 0, 0, latentChannels - codecFrameSamples, 0 }) }, "z");
    return b.serialise();
}

// Input and output share the encoder's latent shape, so encoder, mapper and decoder in a row give
// back the original audio.
std::string makeMapperModel()
{
    return passThrough ("mapper", "z", "latent", { 1, (int64_t) latentChannels, std::string ("frames") });
}

// Undoes makeEncoderModel step by step: drops the padded channels, swaps the axes back and joins
// the frames into one line of samples.
std::string makeDecoderModel()
{
    Builder b ("decoder");
    b.input ("latent", { 1, (int64_t) latentChannels, std::string ("frames") });
    b.output ("y", { 1, std::string ("samples") });
    // The inputs after the data are starts, ends and axes. The end is exclusive, so channels 0 to
    // codecFrameSamples - 1 are kept.
    const auto kept = b.op ("Slice", { "latent", b.ints ({ 0 }), b.ints ({ codecFrameSamples }), b.ints ({ 1 }) });
    auto* transpose = b.node ("Transpose", { kept });
    // The same swap as in the encoder, since doing it twice restores the order.
    Builder::attr (transpose, "perm", std::vector<int64_t> { 0, 2, 1 });
    b.op ("Reshape", { transpose->output (0), b.ints ({ 1, -1 }) }, "y");
    return b.serialise();
}

std::string makeHighsModel()
{
    Builder b ("highs");
    b.input ("x", { 1, (int64_t) highsWindowSamples });
    b.input ("cutoff", { 1 });
    b.output ("y", { 1, (int64_t) highsWindowSamples });
    // The cut-off enters with weight 0, so the model takes both inputs and passes the audio.
    const auto unused = b.op ("Mul", { "cutoff", b.scalar (0.0f) });
    // The product has shape [1] and is broadcast over the whole window; for a finite cut-off it
    // adds zero to every sample.
    b.op ("Add", { "x", unused }, "y");
    return b.serialise();
}

// Turns the level of each frame into three scores by straight lines. At -60 dB they are 3.75,
// -6.25 and -1.75, at -45 dB 0, -2.5 and 2, and at -20 dB -6.25, 3.75 and -4.25.
std::string makeDetectionModel()
{
    Builder b ("detection");
    b.input ("audio", { 1, std::string ("samples") });
    b.output ("logits", { 1, 3, std::string ("frames") });

    const auto squared = b.op ("Mul", { "audio", "audio" });
    // AveragePool needs a channel axis, so [1, samples] becomes [1, 1, samples].
    const auto channelled = b.op ("Unsqueeze", { squared, b.ints ({ 1 }) });
    auto* pool = b.node ("AveragePool", { channelled });
    Builder::attr (pool, "kernel_shape", std::vector<int64_t> { detectionFrameSamples });
    // A stride as long as the kernel makes the frames follow each other without overlap.
    Builder::attr (pool, "strides", std::vector<int64_t> { detectionFrameSamples });
    // Rounds the frame count up, so samples left over at the end still get a frame: two and a half
    // frames of audio give three.
    Builder::attr (pool, "ceil_mode", (int64_t) 1);
    const auto level = decibels (b, pool->output (0)); // [1, 1, frames], dB of the frame's mean power

    // Quiet frames are gated, loud ones levelled; a band of low levels around -45 dB reads
    // as breath.
    const auto gate = affine (b, level, -0.25f, -11.25f);     // (-45 - dB) / 4
    const auto dynamics = affine (b, level, 0.25f, 8.75f);    // (dB + 35) / 4
    // Distance from -45 dB in either direction. The breath score built on it peaks at 2 and is
    // positive between -53 and -37 dB.
    const auto distance = b.op ("Abs", { affine (b, level, 1.0f, 45.0f) });
    const auto breath = affine (b, distance, -0.25f, 2.0f);   // 2 - |dB + 45| / 4
    auto* concat = b.node ("Concat", { gate, dynamics, breath }, "logits");
    // Joins along the channel axis. The order of the three inputs fixes which row of the logits
    // holds which score.
    Builder::attr (concat, "axis", (int64_t) 1);
    return b.serialise();
}

// Correlates each frame with the waves of all bins and scales the scores to the best one. A steady
// sine of strength 1 scores about 1 at its own bin and about 0.5 at the bin 60 below, where only
// the doubled frequency matches.
std::string makePitchModel()
{
    // One matrix of windowed cosines and sines at every bin's frequency and at twice it:
    // [1024, 4 * 360] columns = cos f | sin f | cos 2f | sin 2f.
    constexpr int n = pitchFrameSamples, m = pitchBins;
    // Stored row by row, one row per sample of the frame, as MatMul reads it.
    std::vector<float> basis ((size_t) n * 4 * m);

    for (int k = 0; k < n; ++k)
    {
        // A Hann window, 0 at the first sample and 1 in the middle. Fading the frame's edges keeps
        // a tone from spreading over distant bins.
        const double w = 0.5 * (1.0 - std::cos (twoPi * k / n));

        for (int bin = 0; bin < m; ++bin)
        {
            const double f = pitchBinHz (bin);

            for (int h = 0; h < 2; ++h)
            {
                // `h` is 0 for the bin's own frequency and 1 for twice it; the divisor is the
                // sample rate in Hz.
                const double phase = twoPi * f * (h + 1) * k / 16000.0;
                // Each block of `m` columns holds one kind of wave. With 360 bins, bin 5 at twice
                // its frequency has its cosine in column 725 and its sine in column 1085.
                basis[(size_t) k * 4 * m + (size_t) (2 * h * m + bin)] = (float) (w * std::cos (phase));
                basis[(size_t) k * 4 * m + (size_t) ((2 * h + 1) * m + bin)] = (float) (w * std::sin (phase));
            }
        }
    }

    Builder b ("pitch");
    b.input ("frames", { std::string ("batch"), (int64_t) n });
    b.output ("probabilities", { std::string ("batch"), (int64_t) m });
    // [batch, n] times [n, 4 * m] gives [batch, 4 * m]: one correlation per wave for each frame.
    const auto projected = b.op ("MatMul", { "frames", b.floats (basis, { n, 4 * m }) });

    // Cuts out one of the four blocks, 0 to 3 in the order they have in the basis, and squares it.
    const auto part = [&] (int index)
    {
        const auto slice = b.op ("Slice", { projected, b.ints ({ index * m }), b.ints ({ (index + 1) * m }), b.ints ({ 1 }) });
        return b.op ("Mul", { slice, slice });
    };

    // Cosine and sine parts together give a strength that hardly depends on where in its cycle the
    // tone starts.
    const auto magnitude = [&] (int harmonic)
    { return b.op ("Sqrt", { b.op ("Add", { part (2 * harmonic), part (2 * harmonic + 1) }) }); };

    // The fundamental's strength plus half of its octave's favours the fundamental over its
    // sub-octave, whose own bin is empty.
    const auto score = b.op ("Add", { magnitude (0), b.op ("Mul", { magnitude (1), b.scalar (0.5f) }) });
    // One maximum per frame. Keeping the reduced axis gives [batch, 1], which broadcasts over the
    // bins in the division.
    auto* peak = b.node ("ReduceMax", { score });
    Builder::attr (peak, "axes", std::vector<int64_t> { 1 });
    Builder::attr (peak, "keepdims", (int64_t) 1);
    // The best bin ends up at about 1. The small addend makes a silent frame come out as zeros
    // instead of 0 / 0.
    b.op ("Div", { score, b.op ("Add", { peak->output (0), b.scalar (1.0e-9f) }) }, "probabilities");
    return b.serialise();
}

std::string makeMouthNoiseModel()
{
    Builder b ("mouth_noise");
    b.input ("audio", { 1, (int64_t) mouthNoiseWindowSamples });
    b.output ("logits", { 1, mouthNoiseWindowSamples / detectionFrameSamples });
    // The window must be a whole multiple of the frame, or the Reshape fails and the division in
    // the output shape above drops a remainder.
    const auto framed = b.op ("Reshape", { "audio", b.ints ({ 1, -1, detectionFrameSamples }) });
    auto* mean = b.node ("ReduceMean", { b.op ("Mul", { framed, framed }) });
    Builder::attr (mean, "axes", std::vector<int64_t> { 2 });
    // Drops the averaged axis, leaving [1, frames] as the output declares.
    Builder::attr (mean, "keepdims", (int64_t) 0);
    // The score crosses zero at -40 dB; -20 dB gives 4 and silence, at -100 dB, gives -12.
    b.op ("Identity", { affine (b, decibels (b, mean->output (0)), 0.2f, 8.0f) }, "logits"); // (dB + 40) / 5
    return b.serialise();
}

// The spectrogram is a block of zeros and the mix is passed on, but mean and deviation are really
// computed from the mix.
std::string makeSpectrogramStageModel()
{
    Builder b ("spectrogram_stage");
    b.input ("mix", { 1, 2, (int64_t) separationSegmentSamples });
    b.output ("spec", { 1, 4, 2048, 259 });
    b.output ("mix_out", { 1, 2, (int64_t) separationSegmentSamples });
    b.output ("mean", { 1, 1, 1, 1 });
    b.output ("std", { 1, 1, 1, 1 });
    b.output ("mean_t", { 1, 1, 1 });
    b.output ("std_t", { 1, 1, 1 });

    b.op ("ConstantOfShape", { b.ints ({ 1, 4, 2048, 259 }) }, "spec"); // float zeros by default
    b.op ("Identity", { "mix" }, "mix_out");
    auto* mean = b.node ("ReduceMean", { "mix" });
    // Averages over channels and samples together, so both channels share one mean, of shape [1,
    // 1, 1].
    Builder::attr (mean, "axes", std::vector<int64_t> { 1, 2 });
    Builder::attr (mean, "keepdims", (int64_t) 1);
    const auto centred = b.op ("Sub", { "mix", mean->output (0) });
    auto* variance = b.node ("ReduceMean", { b.op ("Mul", { centred, centred }) });
    Builder::attr (variance, "axes", std::vector<int64_t> { 1, 2 });
    Builder::attr (variance, "keepdims", (int64_t) 1);
    // The addend keeps the deviation above zero for a silent or constant mix, so it can be divided
    // by.
    const auto deviation = b.op ("Add", { b.op ("Sqrt", { variance->output (0) }), b.scalar (1.0e-5f) });
    b.op ("Identity", { mean->output (0) }, "mean_t");
    b.op ("Identity", { deviation }, "std_t");
    // The same two values are given in two ranks: as they are for "mean_t" and "std_t", and with a
    // fourth axis for "mean" and "std".
    b.op ("Unsqueeze", { mean->output (0), b.ints ({ 3 }) }, "mean");
    b.op ("Unsqueeze", { deviation, b.ints ({ 3 }) }, "std");
    return b.serialise();
}

// Hands both inputs on under the names that the inverse stage takes as its inputs.
std::string makeSeparationNetworkModel()
{
    Builder b ("separation_network");
    b.input ("spec", { 1, 4, 2048, 259 });
    b.input ("mix", { 1, 2, (int64_t) separationSegmentSamples });
    b.output ("spec_out", { 1, 4, 2048, 259 });
    b.output ("wave_out", { 1, 2, (int64_t) separationSegmentSamples });
    b.op ("Identity", { "spec" }, "spec_out");
    b.op ("Identity", { "mix" }, "wave_out");
    return b.serialise();
}

// The voice is "wave_out" alone; the other six inputs are declared for the interface but feed no
// node. Run after the two stages above, it therefore returns the mix.
std::string makeInverseSpectrogramStageModel()
{
    Builder b ("inverse_spectrogram_stage");
    b.input ("mix", { 1, 2, (int64_t) separationSegmentSamples });
    b.input ("spec_out", { 1, 4, 2048, 259 });
    b.input ("wave_out", { 1, 2, (int64_t) separationSegmentSamples });
    b.input ("mean", { 1, 1, 1, 1 });
    b.input ("std", { 1, 1, 1, 1 });
    b.input ("mean_t", { 1, 1, 1 });
    b.input ("std_t", { 1, 1, 1 });
    b.output ("voice", { 1, 2, (int64_t) separationSegmentSamples });
    b.op ("Identity", { "wave_out" }, "voice");
    return b.serialise();
}

std::string makeFailingModel()
{
    Builder b ("failing");
    b.input ("x", { 1, std::string ("samples") });
    b.output ("y", { 1, 2000000000 });
    // A shape no real input can fill: the run fails, loading does not.
    b.op ("Reshape", { "x", b.ints ({ 1, 2000000000 }) }, "y");
    return b.serialise();
}

// Uses the tensor names of makeSeparationModel with small fixed shapes. Even for 1000 samples the
// frame counts differ: that function would declare 5, this one 4.
std::string makeWrongShapeSeparationModel()
{
    Builder b ("separation_wrong_shape");
    b.input ("x_in", { 2, 1000 });
    b.input ("xt_in", { 2, 2049, 4, 2 });
    b.output ("x_out", { 2, 1000 });
    b.output ("xt_out", { 2, 2049, 4, 2 });
    b.op ("Identity", { "x_in" }, "x_out");
    b.op ("Identity", { "xt_in" }, "xt_out");
    return b.serialise();
}

// The gain is stored in the model as a constant, so another gain needs another model. The length
// stays open.
std::string makeGainModel (float gain)
{
    Builder b ("gain");
    b.input ("audio", { 1, std::string ("samples") });
    b.output ("scaled", { 1, std::string ("samples") });
    b.op ("Mul", { "audio", b.scalar (gain) }, "scaled");
    return b.serialise();
}

// Builds every listed model anew on each call. The paths are relative to the folder given to
// writeAllModels, and the numbers under "605" don't follow the processing order: the mapper is 5,
// after the decoder.
std::vector<ModelFile> makeAllModels()
{
    return {
        { "593.ort", makeSeparationModel() },
        { "605/1.onnx", makeLowsModel() },
        { "605/2.onnx", makeEncoderModel() },
        { "605/3.onnx", makeDecoderModel() },
        { "605/4.onnx", makeHighsModel() },
        { "605/5.onnx", makeMapperModel() },
        { "482.onnx", makeDetectionModel() },
        { "826.onnx", makePitchModel() },
        { "mouth_noise.onnx", makeMouthNoiseModel() },
        { "spectrogram_stage.onnx", makeSpectrogramStageModel() },
        { "separation_network.onnx", makeSeparationNetworkModel() },
        { "inverse_spectrogram_stage.onnx", makeInverseSpectrogramStageModel() },
    };
}

bool writeFile (const std::filesystem::path& path, const std::string& bytes)
{
    std::error_code error;
    // The result is not looked at here: if the folder can't be made, opening the file below fails
    // and is reported there.
    std::filesystem::create_directories (path.parent_path(), error);

    // Written beside the target and renamed, so a reader never sees half a model.
    auto temporary = path;
    // Appended to the whole name, as in "826.onnx.partial", so the temporary file lies in the
    // target's folder and the rename stays within one file system.
    temporary += ".partial";
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out.write (bytes.data(), (std::streamsize) bytes.size());
        // Closing flushes the last bytes, so a full disk shows up in the test below. The file must
        // also be closed before it is removed or renamed, which Windows may otherwise refuse.
        out.close();

        if (! out)
        {
            std::filesystem::remove (temporary, error);
            return false;
        }
    }

    // Replaces an existing file of that name and clears `error` on success, so an earlier error
    // from creating the folders does not count.
    std::filesystem::rename (temporary, path, error);
    return ! error;
}

// Stops at the first file that can't be written; those written before it stay.
bool writeAllModels (const std::filesystem::path& folder)
{
    for (auto& model : makeAllModels())
        if (! writeFile (folder / model.relativePath, model.bytes))
            return false;

    return true;
}
} // namespace qv_model_maker
