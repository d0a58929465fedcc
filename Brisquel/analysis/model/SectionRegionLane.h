#pragma once

/** The two region lanes of an analysable. */
enum class SectionRegionLane : int
{
    Main = 0,    // every section's regions except the low-end plosives
    Plosive = 1  // the plosives of the Lowend section, with Dynamics filler between them
};
