#pragma once
// The default report templates as component trees, ready for the report-text writer.
#include "templates/report_text.h"

namespace templates {

// The DAMDFE (cargo manifest, road modality): header, detail and footer bands, no event code.
component damdfe_template();

}  // namespace templates
