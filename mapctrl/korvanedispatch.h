// The map control's automation face as one table: its methods and properties by dispatch id
// (what each takes and gives, its name and help text) and the events it fires. CKorvaneCtrl's
// Invoke and GetTypeInfo, defined beside the table, answer from it.
#pragma once

#include "platform/component/dispatchtable.h"

class CKorvaneCtrl;

namespace qel::korvane {

const qel::component::DispatchTable<CKorvaneCtrl>& DispatchTable();
const qel::component::TypeInfo& TypeInfo();

}  // namespace qel::korvane
