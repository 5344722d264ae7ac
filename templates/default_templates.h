#pragma once
// The default report templates as component trees, ready for the report-text writer.
#include "templates/report_text.h"

namespace templates {

// The DAMDFE (cargo manifest, road modality): header, detail and footer bands, no event code.
component damdfe_template();

// The DACTE (freight bill, road modality): receipt stub and identification in the header, the body
// with its dangerous-goods sub-report in the detail band, and two event handlers.
component dacte_template();

// The DANFE (electronic invoice): receipt stub, header with its first-page region, the item
// table as nested sub-reports, the first-page footer region, and its event code.
component danfe_template();

}  // namespace templates
