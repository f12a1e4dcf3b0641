// The whole file-system module: the prefix, paths and file operations.
#pragma once

#include "platform/fs/File.h"
#include "platform/fs/Files.h"
#include "platform/fs/Names.h"
#include "platform/fs/Network.h"
#include "platform/fs/Paths.h"
#include "platform/fs/Prefix.h"
