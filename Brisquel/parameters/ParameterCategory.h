#pragma once

/** What a change of a parameter requires of its analysable. */
enum ParameterCategory
{
    Analysis = 0,       ///< the chunks must be processed again
    AnalysisHidden = 1, ///< as Analysis, for parameters the user does not normally see
    Playback = 2,       ///< only the audio heard changes
    Other = 3,          ///< nothing needs redoing
    NumCategories = 4   ///< the number of categories, not a category
};
