#!/bin/sh
# Ends with exit status 65, the code of the key A.
exit 65
