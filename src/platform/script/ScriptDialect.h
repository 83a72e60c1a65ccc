#pragma once

// The source languages that compile to the one script runtime.
enum class ScriptDialect { Pascal, Basic };
