/*
 * Defines the one PublisherKeys object that LauncherKeys.h declares.
 */
#include "patch/trust/LauncherKeys.h"

PublisherKeys g_publisherKeys;
