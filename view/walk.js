'use strict'; // STUB
