#include "model/datastore/datacenter.h"
