#pragma once

class Analysable;

/** True while a chunk of the analysable waits in its manager's queue or is being analysed;
    false without a manager. The command line, the batch job and the export wait on this. */
bool isBeingAnalysed (Analysable& analysable);
