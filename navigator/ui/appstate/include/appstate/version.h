// The navigator program's build identification, one line of text.
#pragma once

// "Version <id> for <system> <machine> [<build date> <build time>]\n" in a
// buffer that every call rewrites; the caller does not free it.
const char *vizo_version_string();

// The version identifier alone, as profiles record their creator.
const char *vizo_build_id();
