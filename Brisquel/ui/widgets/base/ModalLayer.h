#pragma once

namespace bq2::widgets
{
/** Marks the layer a dialog sits on. Inside it Space activates a focused button as Return
    does; everywhere else Space belongs to the transport. */
class ModalLayer
{
public:
    virtual ~ModalLayer() = default;
};
} // namespace bq2::widgets
