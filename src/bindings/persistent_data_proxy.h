// The save store's proxy text (PersistentData::proxyText), run by the binding
// library so that it can hand the text the store's warning, its notice of a
// text that did not read back and the count of the tables a sync queued as
// its arguments: they then reach the proxy and its sync, and no table scripts
// can reach holds them. Installed as the unit "persistent_data_proxy", which
// the store registers after publishing "persistence".
#pragma once

struct lua_State;

namespace Vesk::ScriptApi {

// Runs the proxy text in the state; a failure raises.
int runPersistentDataProxy(lua_State* state);

}  // namespace Vesk::ScriptApi
