/*
 * Exports the marked functions while the plugins are built and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(QUILLO_PLUGIN_BUILD)
#define QUILLO_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define QUILLO_PLUGIN_EXPORT Q_DECL_IMPORT
#endif
