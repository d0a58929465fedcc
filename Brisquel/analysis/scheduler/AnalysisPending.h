#pragma once

class Analysable;

/** True while a chunk of the analysable waits in its manager's queue or is being analysed;
    false without a manager. The command line, the batch job and the export wait on this. */
bool isBeingAnalysed (Analysable& analysable);

/** True while a chunk that has its results already waits in the queue or is being analysed
    again (after an edit or a changed setting): until then its processed audio is the one from
    before the change. */
bool isBeingAnalysedAgain (Analysable& analysable);

/** False once no queued chunk of the analysable can be analysed any more: its inference
    failed, its recording is gone from disk, or it has no manager. A wait on the analysis
    ends there instead of waiting for ever. */
bool canBeAnalysedFurther (Analysable& analysable);
