/*
 * Builds tiny ONNX models in memory and returns each as serialised protobuf bytes. Every builder
 * fills a local Graph: it declares the inputs and outputs, then adds nodes that are linked purely
 * by tensor names. The helpers return those names, or the node that holds them, so one step's
 * result feeds the next. ONNX wants nodes in topological order, so a node must be added after
 * those whose output it reads.
 */
#include "TestModels.h"

#include <onnx/onnx_pb.h>

namespace qv_ml_test::models
{
namespace
{
    class Graph
    {
    public:
        Graph()
        {
            model.set_ir_version (7);
            auto* opset = model.add_opset_import();
            opset->set_domain ("");
            // The operator set decides how arguments are passed: at 13, Reshape, Slice and Pad
            // take shapes and bounds as input tensors, while Transpose still takes perm as an
            // attribute.
            opset->set_version (13);
            graph = model.mutable_graph();
            graph->set_name ("test");
        }

        void input (const std::string& name, const std::vector<Dim>& dims) { describe (graph->add_input(), name, dims); }
        void output (const std::string& name, const std::vector<Dim>& dims) { describe (graph->add_output(), name, dims); }

        // Adds a one-dimensional constant and returns its name for use as a node input. The shared
        // counter keeps generated names unique within the graph.
        std::string ints (const std::vector<int64_t>& values)
        {
            auto* t = graph->add_initializer();
            const auto name = "ints" + std::to_string (counter++);
            t->set_name (name);
            t->set_data_type (onnx::TensorProto::INT64);
            t->add_dims ((int64_t) values.size());
            for (auto v : values)
                t->add_int64_data (v);
            return name;
        }

        // No dims are added, so the constant has rank 0 and broadcasts over a tensor of any shape.
        std::string scalar (float value)
        {
            auto* t = graph->add_initializer();
            const auto name = "scalar" + std::to_string (counter++);
            t->set_name (name);
            t->set_data_type (onnx::TensorProto::FLOAT);
            t->add_float_data (value);
            return name;
        }

        onnx::NodeProto* node (const std::string& op, const std::vector<std::string>& inputs, const std::string& out = {})
        {
            auto* n = graph->add_node();
            n->set_op_type (op);
            for (auto& i : inputs)
                n->add_input (i);
            // An unnamed output gets the operator plus the counter: in latentEncoder the shape
            // constant is "ints0", so the Reshape result becomes "Reshape1". The last node must be
            // given the declared output name instead.
            n->add_output (out.empty() ? op + std::to_string (counter++) : out);
            return n;
        }

        static void perm (onnx::NodeProto* n, const std::vector<int64_t>& values)
        {
            auto* a = n->add_attribute();
            a->set_name ("perm");
            a->set_type (onnx::AttributeProto::INTS);
            for (auto v : values)
                a->add_ints (v);
        }

        std::string bytes() const { return model.SerializeAsString(); }

    private:
        static void describe (onnx::ValueInfoProto* info, const std::string& name, const std::vector<Dim>& dims)
        {
            info->set_name (name);
            auto* tensor = info->mutable_type()->mutable_tensor_type();
            tensor->set_elem_type (onnx::TensorProto::FLOAT);
            for (auto& d : dims)
            {
                // A number fixes the dimension, while a string names a symbolic one that may vary
                // from run to run.
                auto* dim = tensor->mutable_shape()->add_dim();
                if (std::holds_alternative<int64_t> (d))
                    dim->set_dim_value (std::get<int64_t> (d));
                else
                    dim->set_dim_param (std::get<std::string> (d));
            }
        }

        onnx::ModelProto model;
        // Points into model, which owns the graph, so a Graph must not be copied: the copy would
        // still write into the first one's model.
        onnx::GraphProto* graph = nullptr;
        int counter = 0;
    };
} // namespace

std::string oneModelCodec()
{
    Graph g;
    g.input ("x", { 1, std::string ("samples") });
    g.output ("y", { 1, std::string ("samples") });
    g.node ("Identity", { "x" }, "y");
    return g.bytes();
}

std::string latentEncoder()
{
    Graph g;
    g.input ("x", { 1, std::string ("samples") });
    g.output ("y", { 1, 1024, std::string ("frames") });
    // The -1 lets Reshape work out the frame count: 1024 samples become [1, 2, 512]. The sample
    // count must be a multiple of 512.
    const auto framed = g.node ("Reshape", { "x", g.ints ({ 1, -1, 512 }) })->output (0);
    auto* transpose = g.node ("Transpose", { framed });
    Graph::perm (transpose, { 0, 2, 1 });
    // Pads list all the begins, then all the ends, so 512 zero rows go after axis 1: [1, 512, 2]
    // becomes [1, 1024, 2].
    g.node ("Pad", { transpose->output (0), g.ints ({ 0, 0, 0, 0, 512, 0 }) }, "y");
    return g.bytes();
}

std::string latentDecoder()
{
    Graph g;
    g.input ("x", { 1, 1024, std::string ("frames") });
    g.output ("y", { 1, std::string ("samples") });
    // Starts, ends and axes: rows 0 to 511 of axis 1 are kept, which drops the encoder's padding.
    const auto kept = g.node ("Slice", { "x", g.ints ({ 0 }), g.ints ({ 512 }), g.ints ({ 1 }) })->output (0);
    auto* transpose = g.node ("Transpose", { kept });
    // Puts each frame's samples next to each other again; flattening without this would interleave
    // the frames.
    Graph::perm (transpose, { 0, 2, 1 });
    g.node ("Reshape", { transpose->output (0), g.ints ({ 1, -1 }) }, "y");
    return g.bytes();
}

std::string zeroQuantiser()
{
    Graph g;
    g.input ("z", { 1, 1024, std::string ("frames") });
    g.output ("zq", { 1, 1024, std::string ("frames") });
    // Multiplying, rather than emitting a constant, lets the output follow the input's frame
    // count.
    g.node ("Mul", { "z", g.scalar (0.0f) }, "zq");
    return g.bytes();
}

std::string scaledLows (float factor)
{
    Graph g;
    // The length is fixed here, unlike the symbolic lengths of the codec models.
    g.input ("x", { 1, 882000 });
    g.output ("y", { 1, 882000 });
    g.node ("Mul", { "x", g.scalar (factor) }, "y");
    return g.bytes();
}
} // namespace qv_ml_test::models
