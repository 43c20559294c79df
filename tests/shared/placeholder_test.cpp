// The shared module's tests are added with its procedures.
