/*
 * Defines the function pointer that yields an AssistantLink, null until set.
 */
#include "navviews/assistantlink.h"

AssistantLink *(*current_assistant)() = nullptr;
