// Jobs not written yet: each one runs as a job that found nothing to do. A job's own file
// replaces its line here.
#include "integration/uPrincipal.h"

