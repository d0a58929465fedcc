#pragma once

namespace bq2::motion
{
class Animator;
}

namespace bq2::widgets
{
/** Implemented by the component that owns a window's frame clock (the editor's shell), so
    that every widget below it finds the same animator. */
class MotionRoot
{
public:
    virtual ~MotionRoot() = default;
    virtual motion::Animator& animator() = 0;
};
} // namespace bq2::widgets
