#pragma once

#include <QtGlobal>

#if defined(EMBEDDING_BUILD)
#define EMBEDDING_EXPORT Q_DECL_EXPORT
#else
#define EMBEDDING_EXPORT Q_DECL_IMPORT
#endif
